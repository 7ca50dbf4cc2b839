// Every file the door and the converter write, with the room running out
// in the middle of it: a file-size limit on the real programs, and a real
// full disk under the one folder written to.  Each time the file that was
// there before stays whole, no piece of the new one is left, and the
// failure reaches the caller, the sysop's console or the sysop's screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbs/lib/fixture.h"
#include "mylibs/bbsio.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/door_runner.h"
#include "tests/support/scratch_files.h"

namespace {

using bbsfix::BbsTree;
using Names = std::vector<std::string>;

enum class Room { FileSizeLimit, FullDisk };

std::string room_name(const ::testing::TestParamInfo<Room>& info) {
    return info.param == Room::FileSizeLimit ? "FileSizeLimit" : "FullDisk";
}

const long kPage = 4096;

class OutOfRoom : public ::testing::TestWithParam<Room> {
protected:
    BbsTree tree{fault_tree_options()};

    void SetUp() override {
        if (GetParam() == Room::FullDisk && !private_mounts())
            GTEST_SKIP() << "no mount namespace of our own here: the full disk cannot be set up";
        tree.write_config(fault_config);
    }

    // Runs `run` with every program it starts limited to files of `limit`
    // bytes, or with `dir` on a disk that has `free_bytes` left.
    template <typename Fn>
    void with_room(const std::string& dir, long limit, long free_bytes, Fn run) {
        if (GetParam() == Room::FileSizeLimit) {
            FileSizeLimit l(limit);
            run();
            return;
        }
        FullDisk disk(dir, free_bytes);
        ASSERT_TRUE(disk.ok()) << "full disk over " << dir;
        run();
    }

    RunResult visit(const std::string& keys, const std::vector<std::string>& args = {"EMAIL"}) {
        RunSpec s;
        s.args = args;
        s.keys = keys;
        s.timeout_ms = 10000;
        return run_door(tree, s);
    }
};

const std::string kBigBook = book_file(many_entries(60));   // about 2.4 KB

TEST_P(OutOfRoom, BookWriteBackKeepsTheOldBook) {
    tree.write_door_file("PV12.ADD", kBigBook);
    RunResult r;
    Names door_dir;
    with_room(tree.door_dir(), 1000, 0, [&] {
        r = visit("Aadded@node.example\r\r\rQ");
        door_dir = names_in(tree.door_dir());
        EXPECT_EQ(tree.door_file("PV12.ADD"), kBigBook);
    });
    EXPECT_NE(r.caller.find("\r\n\aFailed to open PV12.ADD file.\r\n"), std::string::npos) << r.caller;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(door_dir, (Names{"PELVANE.LCK", "PV12.ADD", "pelvane", "pelvane.cfg"}));
    // The hand-off before it was made as usual.
    EXPECT_NE(read_left(tree.exec_dir(), "pelv1.src").find("You chose not to send mail"), std::string::npos);
}

TEST_P(OutOfRoom, NewBookIsNotLeftHalfMade) {
    const struct {
        const char* what;
        bool other_owner;   // the file there belongs to another caller
    } cases[] = {{"no book yet", false}, {"another caller's book", true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        BbsTree t(fault_tree_options());
        t.write_config(fault_config);
        t.write_door_file("ADDRESS.DAT", kBigBook.substr(kBigBook.find("\r\n") + 2));
        std::string other = book_file(many_entries(3), "Someone Else");
        if (c.other_owner) t.write_door_file("PV12.ADD", other);
        RunResult r;
        Names door_dir;
        auto run = [&] {
            RunSpec s;
            s.keys = "\r\r";
            r = run_door(t, s);
            door_dir = names_in(t.door_dir());
            EXPECT_EQ(t.door_file("PV12.ADD"), c.other_owner ? other : "");
        };
        if (GetParam() == Room::FileSizeLimit) {
            FileSizeLimit l(1000);
            run();
        } else {
            FullDisk disk(t.door_dir(), 0);
            ASSERT_TRUE(disk.ok());
            run();
        }
        EXPECT_NE(r.caller.find("Failed to create PV12.ADD file.\r\n"), std::string::npos) << r.caller;
        EXPECT_EQ(r.exit_code, 1);
        Names want = {"ADDRESS.DAT", "PELVANE.LCK", "pelvane", "pelvane.cfg"};
        if (c.other_owner) want.insert(want.begin() + 2, "PV12.ADD");
        EXPECT_EQ(door_dir, want);
        EXPECT_FALSE(left_exists(t.exec_dir(), "pelv1.src")) << "no hand-off after a fatal start";
    }
}

TEST_P(OutOfRoom, ScriptThatCannotBeWrittenMeansNoMail) {
    const std::string book = book_file({{"friend@node.example", "note"}});
    tree.write_door_file("PV12.ADD", book);
    // An earlier visit's script, replaced only by a whole new one.
    const std::string old_script = "print \"earlier\"\r\n";
    BbsTree::write_file(tree.exec_dir() + "pelv1.src", old_script);
    const std::string address(70, 'x');
    RunResult r;
    Names exec_dir;
    with_room(tree.exec_dir(), 64, 0, [&] {
        r = visit("O" + address + "\rN\r");
        exec_dir = names_in(tree.exec_dir());
        EXPECT_EQ(read_left(tree.exec_dir(), "pelv1.src"), old_script);
    });
    EXPECT_NE(r.caller.find("\aThe mail could not be prepared: no mail will be sent.\r\n[Hit a key] "),
              std::string::npos)
        << r.caller;
    EXPECT_EQ(r.caller.find("BAJA.EXE"), std::string::npos) << "nothing compiled";
    EXPECT_EQ(exec_dir, (Names{"baja", "pelv1.src"}));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(tree.door_file("PV12.ADD"), book);
}

TEST_P(OutOfRoom, CompilerWithoutRoomForItsModuleIsReported) {
    const std::string book = book_file({{"friend@node.example", "note"}});
    tree.write_door_file("PV12.ADD", book);
    const std::string address(70, 'y');
    RunResult r;
    Names exec_dir;
    // Room for the script but not for the module after it.
    with_room(tree.exec_dir(), 200, kPage, [&] {
        r = visit("O" + address + "\rN\r");
        exec_dir = names_in(tree.exec_dir());
    });
    EXPECT_NE(r.caller.find("BAJA.EXE was not able to compile the source file!\r\n"
                            "There probably isn't enough memory left..\r\n[Hit a key] "),
              std::string::npos)
        << r.caller;
    EXPECT_EQ(exec_dir, (Names{"baja", "pelv1.src"}));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(tree.door_file("PV12.ADD"), book);
}

TEST_P(OutOfRoom, ConfigurationSaveKeepsTheOldFile) {
    const struct {
        const char* what;
        const char* before;   // nullptr: no file yet
    } cases[] = {{"file there", "SysopName Old Sysop\r\nTimeZone TZ=UTC0\r\n"}, {"no file yet", nullptr}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        BbsTree t(fault_tree_options());
        if (c.before) t.write_config(c.before);
        RunResult r;
        Names door_dir;
        auto run = [&] {
            RunSpec s;
            s.args = {"CONFIG"};
            s.set_sbbsnode = false;
            s.keys = "QY\r";
            r = run_door(t, s);
            door_dir = names_in(t.door_dir());
            EXPECT_EQ(BbsTree::read_file(t.config_path()), c.before ? c.before : "");
        };
        if (GetParam() == Room::FileSizeLimit) {
            FileSizeLimit l(100);
            run();
        } else {
            FullDisk disk(t.door_dir(), 0);
            ASSERT_TRUE(disk.ok());
            run();
        }
        EXPECT_NE(r.out.find("The configuration file could not be written:"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Nothing was saved; the file on disk is as it was before."), std::string::npos);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(door_dir, c.before ? (Names{"pelvane", "pelvane.cfg"}) : (Names{"pelvane"}));
    }
}

TEST_P(OutOfRoom, NodeMessageAppendLeavesNoHalfMessageAndNoFlag) {
    tree.write_door_file("PV12.ADD", book_file({}));
    tree.set_node_status(2, 3, 0, 1);   // Someone Else, at the main menu
    // Earlier messages fill the file's page exactly, so the new one needs
    // more room on the disk as well as past the size limit.
    const std::string earlier(kPage, 'm');
    BbsTree::write_file(tree.node_msg_path(2), earlier);
    RunResult r;
    with_room(tree.msgs_dir(), kPage + 4, 0, [&] {
        r = visit("\x10" "2hello from node one\rQ");
        EXPECT_EQ(BbsTree::read_file(tree.node_msg_path(2)), earlier);
    });
    EXPECT_NE(r.out.find("Error writing "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" bytes to " + tree.node_msg_path(2) + "\r\n"), std::string::npos) << r.out;
    EXPECT_EQ(tree.node(2).flags & NF_NODE_MSG, 0);
    EXPECT_EQ(r.exit_code, 0) << r.caller;
}

TEST_P(OutOfRoom, ConverterKeepsTheOldBookAndGoesOn) {
    ScratchDir dir;
    write_bytes(dir / "USER0.ADD", "First Owner\r\nfirst@node.example\r\n");
    std::string addresses;
    for (auto& e : many_entries(60)) addresses += e.first + "\r\n";
    write_bytes(dir / "USER1.ADD", "Second Owner\r\n" + addresses);
    const std::string old_book = "Second Owner\r\nold@node.example\r\nkept\r\n";
    write_bytes(dir / "PV1.ADD", old_book);
    RunResult r;
    Names left;
    // Room for the small book only.
    with_room(dir.path(), 1000, kPage, [&] {
        RunSpec s;
        s.args = {"1"};
        s.cwd = dir.path();
        r = run_program(bin_path("pelvcnv"), s);
        left = names_in(dir.path());
        EXPECT_EQ(read_bytes(dir / "PV1.ADD"), old_book);
        EXPECT_EQ(read_bytes(dir / "PV0.ADD"), "First Owner\r\nfirst@node.example\r\nNone\r\n");
    });
    EXPECT_NE(r.out.find("\nUSER0.ADD file updated successfully!\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nFAILED TO CREATE NEW PV1.ADD FILE!!!\n\a\a"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("USER1.ADD file updated"), std::string::npos);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_EQ(left, (Names{"PELVANE.LCK", "PV0.ADD", "PV1.ADD", "USER0.ADD", "USER1.ADD"}));
}

// A full disk cannot stop a record being rewritten in place; a file-size
// limit below the record can.  The message stays in its file, the record
// is not changed by halves, and the caller is told.
TEST(FileSizeLimitOnNodeFile, FlagThatCannotBeWrittenIsReported) {
    bbsfix::TreeOptions o = fault_tree_options();
    o.nodes = 10;
    BbsTree t(o);
    t.write_config(fault_config);
    t.write_door_file("PV12.ADD", book_file({}));
    t.set_node_status(9, 3, 0, 1);
    const bbsfix::NodeState before = t.node(9);
    RunResult r;
    {
        // Node 9's record starts at byte 120; the flags stand at 127.
        FileSizeLimit l(125);
        RunSpec s;
        s.keys = "\x10" "9hello from node one\rQ";
        s.pieces = {{"\r", 0, "enough memory left..\r\n[Hit a key] "}};   // no room for the module either
        r = run_door(t, s);
    }
    EXPECT_NE(r.caller.find("\aError writing NODE.DAB for node 9\r\n"), std::string::npos) << r.caller;
    EXPECT_NE(BbsTree::read_file(t.node_msg_path(9)).find("hello from node one"), std::string::npos);
    bbsfix::NodeState after = t.node(9);
    EXPECT_EQ(after.flags, before.flags);
    EXPECT_EQ(after.status, before.status);
    EXPECT_EQ(after.caller, before.caller);
    EXPECT_EQ(r.exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, OutOfRoom, ::testing::Values(Room::FileSizeLimit, Room::FullDisk), room_name);

}  // namespace
