// Test fixture for the node file and node messages: a BBS tree in a
// temporary folder (node.dab, user names, msgs/), the door interface's
// session values pointing at it as after start-up, NODE.DAB open in
// `nodefile`, and the fake terminal of DoorTerminalTest.
#pragma once

#include <memory>
#include <string>

#include "bbs/lib/fixture.h"
#include "common/bounded.h"
#include "mylibs/nodeio.h"
#include "tests/support/door_terminal.h"
#include "tests/support/held_elsewhere.h"

inline bbsfix::TreeOptions node_tree_options(int nodes = 6) {
    bbsfix::TreeOptions o;
    o.nodes = nodes;
    o.node = 2;
    o.users = {"Alice Able", "Bob Baker", "Carol Cole", "Dave Dunn", "Eve Ellis", "Frank Ford", "Gina Gray", ""};
    o.with_door = false;
    o.with_baja = false;
    o.with_dropfile = false;
    return o;
}

enum : uint8_t { ST_IDLE = 0, ST_IN_USE = 3, ST_QUIET = 4 };

class NodeSessionTest : public DoorTerminalTest {
public:
    std::unique_ptr<bbsfix::BbsTree> tree;
    int other_handle = -1;   // a second open of NODE.DAB: another node's door

    void SetUp() override { SetUpTree(node_tree_options()); }

    void SetUpTree(const bbsfix::TreeOptions& o) {
        DoorTerminalTest::SetUp();
        node_reset_state();
        tree = std::make_unique<bbsfix::BbsTree>(o);
        copy_field(ctrl_dir, tree->ctrl_dir().c_str());
        copy_field(data_dir, tree->data_dir().c_str());
        copy_field(user_name, "Bob Baker");
        copy_field(sys_op, "The Sysop");
        copy_field(sys_guru, "The Guru");
        sys_nodes = static_cast<uint8_t>(o.nodes);
        node_num = static_cast<uint8_t>(o.node);
        user_number = 2;
        user_level = 50;
        name_len = static_cast<uint8_t>(o.name_len);
        nodefile = host_open(tree->node_dab_path().c_str(), HOST_RDWR, HOST_DENY_NONE);
        ASSERT_GE(nodefile, 0);
    }

    void TearDown() override {
        if (other_handle >= 0) host_close(other_handle);
        if (nodefile >= 0) host_close(nodefile);
        nodefile = -1;
        node_reset_state();
        DoorTerminalTest::TearDown();
    }

    std::string output() { return term.take_output(); }
    void as_sysop(bool on = true) { user_level = on ? 90 : 50; }

    // A node in use (or quiet) by a user, at an activity, with flags.
    void use(int node, uint16_t caller, uint8_t activity = 0, uint16_t flags = 0, uint8_t status = ST_IN_USE) {
        bbsfix::NodeState s;
        s.status = status;
        s.activity = activity;
        s.caller = caller;
        s.flags = flags;
        tree->set_node(node, s);
    }
    void set(int node, const bbsfix::NodeState& s) { tree->set_node(node, s); }
    bbsfix::NodeState node(int n) const { return tree->node(n); }
    uint16_t flags_of(int n) const { return tree->node(n).flags; }

    // Holds node n's record lock through a second open of the file, as the
    // door of another node would in the middle of an update.
    void lock_elsewhere(int n) {
        if (other_handle < 0) other_handle = host_open(tree->node_dab_path().c_str(), HOST_RDWR, HOST_DENY_NONE);
        ASSERT_GE(other_handle, 0);
        ASSERT_EQ(host_lock(other_handle, (n - 1) * 15L, 15), 0);
    }
    void unlock_elsewhere(int n) { host_unlock(other_handle, (n - 1) * 15L, 15); }
    bool lockable_elsewhere(int n) {
        if (other_handle < 0) other_handle = host_open(tree->node_dab_path().c_str(), HOST_RDWR, HOST_DENY_NONE);
        if (host_lock(other_handle, (n - 1) * 15L, 15) != 0) return false;
        host_unlock(other_handle, (n - 1) * 15L, 15);
        return true;
    }

    std::string file(const std::string& path) const { return bbsfix::BbsTree::read_file(path); }
    std::string user_msgs(int user) const { return file(tree->user_msg_path(user)); }
    std::string node_msgs(int n) const { return file(tree->node_msg_path(n)); }
    bool exists(const std::string& path) const { return bbsfix::BbsTree::exists(path); }
};
