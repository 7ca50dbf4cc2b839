// Shared BBS files under Wine with Windows' own sharing modes and
// mandatory record locks: another Windows process holds a node message
// file (share mode 0) or the door's NODE.DAB record (LockFileEx), briefly
// or for longer than the door's retries last, or a second node's door
// sends messages while this one reads them.  Nothing is lost or torn, and
// a hold that outlasts the retries gives the door's message.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "mylibs/bbsio.h"
#include "tests/wine/wine_fixture.h"

namespace {

using bbsfix::BbsTree;
using bbsfix::NodeState;

const char kDenied[] = "\a\r\nNOPEN: ACCESS DENIED\r\n\a";
const char kNodeReadError[] = "\aError unlocking and reading NODE.DAB\r\n";
const char kPrompt[] = "(H)elp or (Q)uit";

class WineShared : public ::testing::Test {
protected:
    void SetUp() override {
        tree = std::make_unique<BbsTree>(win_visit_options());
        tree->write_config(win_config);
        tree->write_door_file("PV12.ADD", book);
    }
    // The caller's own node 3, in use, with these flags.
    void own_node(uint16_t flags) {
        NodeState s;
        s.status = 3;
        s.caller = 12;
        s.flags = flags;
        tree->set_node(3, s);
    }
    // The visit went on to its normal end: quit, script, book as it was.
    void expect_normal_end(int code) {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(tree->door_file("PV12.ADD"), book);
        EXPECT_NE(read_left(tree->exec_dir(), "PELV3.SRC").find("You chose not to send mail"), std::string::npos);
    }
    std::string node_msg() const { return tree->node_msg_path(3); }

    std::unique_ptr<BbsTree> tree;
    const std::string book = book_text({{"friend@node.example", "note"}});
};

size_t count_of(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) n++;
    return n;
}

// A new page (B: back to the beginning), answering the pauses that the
// messages shown meanwhile may bring; true once its prompt is there.
bool next_page(LiveDoor& door) {
    door.type("B");
    size_t answered = 0;
    for (int tries = 0; tries < 100; tries++) {
        if (door.wait_for(kPrompt, 200)) return true;
        for (size_t pauses = count_of(door.since_mark(), "[Hit a key] "); answered < pauses; answered++)
            door.type("\r");
    }
    return false;
}

// Quits, also when a pause takes the first Q; the exit code.
int quit(LiveDoor& door) {
    for (int tries = 0; tries < 5; tries++) {
        door.type("Q");
        int code = door.finish(3000);
        if (code >= 0) return code;
    }
    return -1;
}

// Held while the door is at its first prompt (it reads its messages
// there), let go well inside the retries: the door gets the file and shows
// the message once.
TEST_F(WineShared, NodeMessageFileHeldBrieflyIsRetriedAndRead) {
    NEED_WINE("pelvane.exe", "baja.exe", "holdfile.exe");
    own_node(NF_NODE_MSG);
    const std::string msg = "Node 2: are you there?\r\n";
    tree->put_node_msg(3, msg);
    auto bbs = WinHolder::file(node_msg(), "none");
    ASSERT_TRUE(bbs->held());
    auto door = start_wine_door(*tree);
    ASSERT_TRUE(door->wait_for(kPrompt, 20000)) << door->caller();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    bbs->release();
    ASSERT_TRUE(door->wait_for(msg, 10000)) << door->caller();
    door->type("Q");
    int code = door->finish(20000);
    EXPECT_EQ(door->caller().find("ACCESS DENIED"), std::string::npos) << door->caller();
    EXPECT_EQ(count_of(door->caller(), msg), 1u);
    EXPECT_EQ(BbsTree::read_file(node_msg()), "");
    expect_normal_end(code);
}

TEST_F(WineShared, NodeMessageFileHeldThroughTheRetriesKeepsItsMessage) {
    NEED_WINE("pelvane.exe", "baja.exe", "holdfile.exe");
    own_node(NF_NODE_MSG);
    const std::string msg = "Node 2: first message\r\n";
    tree->put_node_msg(3, msg);
    int code;
    std::string caller, out;
    {
        auto bbs = WinHolder::file(node_msg(), "none");
        ASSERT_TRUE(bbs->held());
        auto door = start_wine_door(*tree);
        ASSERT_TRUE(door->wait_for(kDenied, 20000)) << door->caller();
        door->type("Q");
        code = door->finish(20000);
        caller = door->caller();
        out = door->out();
    }
    EXPECT_NE(out.find("Couldn't open "), std::string::npos) << out;
    EXPECT_NE(out.find(" for read/write\r\n"), std::string::npos) << out;
    EXPECT_EQ(caller.find(msg), std::string::npos);
    EXPECT_EQ(BbsTree::read_file(node_msg()), msg) << "the message waits for the next look";
    expect_normal_end(code);

    // The next message to arrive brings the one left waiting with it.
    const std::string second = "Node 4: second message\r\n";
    tree->put_node_msg(3, second);
    tree->set_node_flags(3, NF_NODE_MSG);
    RunSpec s;
    s.keys = "Q";
    RunResult r = run_wine_door(*tree, s);
    EXPECT_NE(r.caller.find(msg + second), std::string::npos) << r.caller;
    EXPECT_EQ(BbsTree::read_file(node_msg()), "");
}

TEST_F(WineShared, OwnNodeRecordLockedThroughTheVisit) {
    NEED_WINE("pelvane.exe", "baja.exe", "holdfile.exe");
    own_node(NF_USER_MSG);
    tree->put_user_msg(12, "waiting\r\n");
    const NodeState before = tree->node(3);
    RunResult r;
    {
        auto other = WinHolder::record(tree->node_dab_path(), 3);
        ASSERT_TRUE(other->held());
        RunSpec s;
        s.keys = "Q";
        r = run_wine_door(*tree, s);
    }
    EXPECT_NE(r.caller.find(kNodeReadError), std::string::npos) << r.caller;
    EXPECT_EQ(r.caller.find("waiting"), std::string::npos);
    EXPECT_EQ(BbsTree::read_file(tree->user_msg_path(12)), "waiting\r\n");
    NodeState after = tree->node(3);
    EXPECT_EQ(after.flags, before.flags);
    EXPECT_EQ(after.status, before.status);
    EXPECT_EQ(after.caller, before.caller);
    expect_normal_end(r.exit_code);
}

// Another node's door sends 150 messages while this door keeps looking for
// them (each new page reads them): the file and the record are contended
// from both sides, and every message arrives once, whole, in order.
TEST_F(WineShared, MessagesFromAnotherNodeWhileTheDoorReadsThem) {
    NEED_WINE("pelvane.exe", "baja.exe", "nodepeer.exe");
    const int kMessages = 150;
    own_node(0);
    NodeState others;
    others.status = 3;
    others.caller = 7;
    others.rate = 2400;
    tree->set_node(2, others);
    auto door = start_wine_door(*tree);
    ASSERT_TRUE(door->wait_for(kPrompt, 20000)) << door->caller();
    auto peer = start_wine(win_bin("nodepeer.exe"),
                           {dos(tree->node_dab_path()), dos(node_msg()), "3", std::to_string(kMessages)}, "/");
    // A new page (B: back to the beginning) after every prompt, until the
    // peer is done; then one more to pick up what is left.
    bool peer_done = false;
    for (int pages = 0; pages < 5000 && !peer_done; pages++) {
        ASSERT_TRUE(next_page(*door)) << door->since_mark();
        peer_done = peer->wait_for("sent ", 0);
    }
    ASSERT_TRUE(peer_done);
    EXPECT_EQ(peer->finish(20000), 0) << peer->caller();
    ASSERT_TRUE(next_page(*door));
    int code = quit(*door);
    std::printf("[ figure ] peer met %s", peer->caller().c_str());

    const std::string& shown = door->caller();
    size_t from = 0;
    for (int i = 0; i < kMessages; i++) {
        char text[32];
        std::snprintf(text, sizeof text, "{peer-%04d}\r\n", i);
        EXPECT_EQ(count_of(shown, text), 1u) << text;
        size_t at = shown.find(text);
        if (at != std::string::npos) {
            EXPECT_GE(at, from) << text << " out of order";
            from = at;
        }
    }
    EXPECT_EQ(shown.find("ACCESS DENIED"), std::string::npos);
    EXPECT_EQ(shown.find("NODE.DAB"), std::string::npos) << "no record access failed";
    EXPECT_EQ(BbsTree::read_file(node_msg()), "");
    NodeState mine = tree->node(3), two = tree->node(2);
    EXPECT_EQ(mine.flags & NF_NODE_MSG, 0) << "a flag left behind an empty file";
    EXPECT_EQ(mine.caller, 12);
    EXPECT_EQ(two.caller, 7);
    EXPECT_EQ(two.rate, 2400);
    EXPECT_EQ(BbsTree::read_file(tree->node_dab_path()).size(), 4u * 15);
    expect_normal_end(code);
}

// The book is replaced whole at the end of a visit: while another program
// holds it open without delete sharing it cannot be replaced, and the door
// says so; the old book stays whole and no temporary is left beside it.
// One held without read sharing cannot even be loaded: it is kept, never
// taken for a missing book and replaced by a new one.
TEST_F(WineShared, BookHeldOpenByAnotherProgramIsKeptWhole) {
    NEED_WINE("pelvane.exe", "baja.exe", "holdfile.exe");
    const struct {
        const char* who;
        bool read_only;
        const char* share;
        bool unreadable;   // the door cannot load it at all
    } cases[] = {
        {"a reader sharing read and write", true, "readwrite", false},
        {"a writer sharing nothing", false, "none", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        SetUp();
        RunSpec s;
        s.keys = "\rAnew@two.example\rnew one\rNQ";
        s.timeout_ms = 30000;
        RunResult r;
        {
            auto other = WinHolder::file(tree->door_dir() + "PV12.ADD", c.share, c.read_only);
            ASSERT_TRUE(other->held());
            r = run_wine_door(*tree, s);
        }
        EXPECT_FALSE(r.timed_out) << r.caller;
        EXPECT_EQ(r.caller.find("Creating new Address Book file"), std::string::npos) << r.caller;
        EXPECT_EQ(r.caller.find("PV12.ADD could not be read; it is kept as it is.") != std::string::npos,
                  c.unreadable) << r.caller;
        EXPECT_NE(r.caller.find("Failed to open PV12.ADD file."), std::string::npos) << r.caller;
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(tree->door_file("PV12.ADD"), book);
        EXPECT_EQ(names_in(tree->door_dir()), kDoorDirAfterVisit);
    }
}

// Temporaries that writers killed earlier left beside the book are
// removed by the next write of it, in any letter case; one that a live
// writer still holds open is not touched.
TEST_F(WineShared, StaleTemporariesGoAndALiveWritersStays) {
    NEED_WINE("pelvane.exe", "baja.exe", "holdfile.exe");
    const std::string dir = tree->door_dir();
    const std::vector<std::string> stale = {".PV12.ADD.4242.0.tmp", ".pv12.add.77.3.TMP"};
    for (const std::string& n : stale) BbsTree::write_file(dir + n, "half a book\r\n");
    const std::string live = ".PV12.ADD.555.1.tmp";
    BbsTree::write_file(dir + live, "being written\r\n");
    // Not a temporary of the book: left alone.
    BbsTree::write_file(dir + ".PV12.ADD.notes", "the sysop's\r\n");
    RunResult r;
    {
        auto writer = WinHolder::file(dir + live, "none");
        ASSERT_TRUE(writer->held());
        RunSpec s;
        s.keys = "Anew@two.example\rnew one\rNQ";
        r = run_wine_door(*tree, s);
    }
    EXPECT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_EQ(tree->door_file("PV12.ADD"), book_text({{"friend@node.example", "note"}, {"new@two.example", "new one"}}));
    std::vector<std::string> expected = {".PV12.ADD.555.1.tmp", ".PV12.ADD.notes"};
    expected.insert(expected.end(), kDoorDirAfterVisit.begin(), kDoorDirAfterVisit.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir), expected);
    EXPECT_EQ(BbsTree::read_file(dir + live), "being written\r\n");
}

// The same caller on a second node while the first still has the book
// open: the second door says so and ends without touching the book, and
// the first one's changes are what is saved.
TEST_F(WineShared, SameCallerOnASecondNodeIsToldTheBookIsOpen) {
    NEED_WINE("pelvane.exe", "baja.exe");
    own_node(0);
    NodeState first;
    first.status = 3;
    first.caller = 12;
    tree->set_node(1, first);
    bbsfix::CallerProfile on_one = tree->options().caller;
    on_one.node_num = 1;
    tree->write_dropfile_for(1, on_one);
    auto door = start_wine(tree->door_path(), {"EMAIL"}, tree->door_dir(),
                           {{"SBBSNODE", dos(tree->node_dir_for(1))}});
    ASSERT_TRUE(door->wait_for(kPrompt, 20000)) << door->caller();

    RunSpec s;
    s.keys = "\r";
    RunResult second = run_wine_door(*tree, s);
    EXPECT_EQ(second.exit_code, 0) << second.caller;
    EXPECT_NE(second.caller.find("Your address book is already open on node 1.\r\nClose it there, then try again."),
              std::string::npos)
        << second.caller;
    EXPECT_FALSE(left_exists(tree->exec_dir(), "PELV3.SRC"));
    EXPECT_EQ(tree->door_file("PV12.ADD"), book);

    door->type("Anew@one.example\rfrom node one\rNQ");
    EXPECT_EQ(door->finish(20000), 0) << door->caller();
    EXPECT_EQ(tree->door_file("PV12.ADD"),
              book_text({{"friend@node.example", "note"}, {"new@one.example", "from node one"}}));
}

}  // namespace
