// The shared BBS tree of the file targets (see fuzz_tree.h).
#include "fuzz/support/fuzz_tree.h"

#include <filesystem>

#include "common/bounded.h"
#include "fuzz/support/fuzz_support.h"
#include "mylibs/nodeio.h"
#include "mylibs/bbsio.h"

bbsfix::BbsTree& fuzz_tree() {
    static bbsfix::BbsTree* tree = [] {
        bbsfix::TreeOptions o;
        o.nodes = kTreeNodes;
        o.node = kTreeNode;
        o.users = {"Alice Able", "Bob Baker", "Carol Cole"};
        o.with_door = false;
        o.with_baja = false;
        o.with_dropfile = false;
        return new bbsfix::BbsTree(o, fuzz_dir() + "bbs");
    }();
    return *tree;
}

void fuzz_session_in_tree() {
    bbsfix::BbsTree& t = fuzz_tree();
    node_reset_state();
    t.write_node_dab(kTreeNodes);
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(t.msgs_dir(), ec)) std::filesystem::remove(e.path(), ec);
    copy_field(node_dir, t.node_dir().c_str());
    copy_field(ctrl_dir, t.ctrl_dir().c_str());
    copy_field(data_dir, t.data_dir().c_str());
    copy_field(user_name, "Bob Baker");
    copy_field(sys_op, "The Sysop");
    copy_field(sys_guru, "The Guru");
    sys_nodes = kTreeNodes;
    node_num = kTreeNode;
    user_number = kTreeUser;
    user_level = 50;
    name_len = 25;
    nodefile = host_open(t.node_dab_path().c_str(), HOST_RDWR, HOST_DENY_NONE);
    fuzz_check(nodefile >= 0, "NODE.DAB of the tree opens");
}

void fuzz_close_nodefile() {
    if (nodefile >= 0) host_close(nodefile);
    nodefile = -1;
}
