// The real programs started with standard input, output or error really
// closed (not on /dev/null): no file they open may take that number, so
// the node file, the book, the configuration and converted books stay
// byte for byte what they should be, and neither caller bytes nor reports
// land in a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbs/lib/fixture.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/door_runner.h"
#include "tests/support/scratch_files.h"

namespace {

using bbsfix::BbsTree;

std::string closed_name(const std::vector<int>& fds) {
    std::string s;
    for (int fd : fds) s += (s.empty() ? "" : "+") + std::to_string(fd);
    return s;
}

bool has(const std::vector<int>& fds, int fd) {
    for (int f : fds)
        if (f == fd) return true;
    return false;
}

const std::vector<std::vector<int>> kClosedSets = {{0}, {1}, {2}, {1, 2}};

// A tree with every node record in use, so that any byte written into
// NODE.DAB shows.
struct ClosedTree {
    BbsTree tree{fault_tree_options()};
    std::string book, node_dab;
    ClosedTree() {
        tree.write_config(fault_config);
        for (int n = 1; n <= 4; n++) tree.set_node_status(n, 3, 8, static_cast<uint16_t>(n == 1 ? 12 : n));
        book = book_file({{"alice@example.org", "Alice"}, {"bob@example.org", "Bob"}});
        tree.write_door_file("PV12.ADD", book);
        node_dab = BbsTree::read_file(tree.node_dab_path());
    }
};

TEST(ClosedStreams, AVisitLeavesTheNodeFileAndTheBookAsTheyWere) {
    for (const auto& closed : kClosedSets) {
        SCOPED_TRACE("closed " + closed_name(closed));
        ClosedTree t;
        RunSpec s;
        s.keys = "Q";   // quit: the book is written back unchanged
        s.closed_fds = closed;
        RunResult r = run_door(t.tree, s);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(BbsTree::read_file(t.tree.node_dab_path()), t.node_dab);
        EXPECT_EQ(t.tree.door_file("PV12.ADD"), t.book);
        std::vector<std::string> hidden;
        for (const std::string& n : names_in(t.tree.door_dir()))
            if (n[0] == '.') hidden.push_back(n);
        EXPECT_TRUE(hidden.empty()) << hidden.front();
        // Without keys the visit is a lost carrier at once: no hand-off.
        EXPECT_EQ(left_exists(t.tree.exec_dir(), "pelv1.src"), !has(closed, 0));
        if (!has(closed, 0) && !has(closed, 2)) {
            EXPECT_NE(r.caller.find("Pelvane 2.23"), std::string::npos) << "the caller saw the page";
        }
    }
}

// A start-up report on standard output comes after NODE.DAB is open: it
// must not be written into it.
TEST(ClosedStreams, AStartUpReportDoesNotLandInTheNodeFile) {
    for (const auto& closed : kClosedSets) {
        SCOPED_TRACE("closed " + closed_name(closed));
        ClosedTree t;
        std::remove(t.tree.names_path().c_str());
        RunSpec s;
        s.closed_fds = closed;
        RunResult r = run_door(t.tree, s);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(BbsTree::read_file(t.tree.node_dab_path()), t.node_dab);
        EXPECT_EQ(t.tree.door_file("PV12.ADD"), t.book);
        if (!has(closed, 1)) {
            EXPECT_NE(r.out.find("Error opening"), std::string::npos) << r.out;
        }
    }
}

TEST(ClosedStreams, TheEditorSavesTheConfigurationItWasGiven) {
    // What a save writes when every stream is there.
    ClosedTree ref;
    RunSpec s;
    s.args = {"CONFIG"};
    s.keys = "QY";
    ref.tree.write_config("SysopName Old Sysop\r\n");
    ASSERT_EQ(run_door(ref.tree, s).exit_code, 0);
    const std::string saved = BbsTree::read_file(ref.tree.config_path());
    ASSERT_NE(saved.find("Old Sysop"), std::string::npos);
    for (const auto& closed : {std::vector<int>{1}, std::vector<int>{2}, std::vector<int>{1, 2}}) {
        SCOPED_TRACE("closed " + closed_name(closed));
        ClosedTree t;
        t.tree.write_config("SysopName Old Sysop\r\n");
        s.closed_fds = closed;
        EXPECT_EQ(run_door(t.tree, s).exit_code, 0);
        EXPECT_EQ(BbsTree::read_file(t.tree.config_path()), saved);
        EXPECT_EQ(BbsTree::read_file(t.tree.node_dab_path()), t.node_dab);
    }
}

TEST(ClosedStreams, TheConverterWritesWholeBooksAndNoReportIntoThem) {
    for (const auto& closed : kClosedSets) {
        SCOPED_TRACE("closed " + closed_name(closed));
        ScratchDir dir;
        write_bytes(dir / "USER0.ADD", "Old Owner\r\nfirst@example.org\r\nsecond@example.org\r\n");
        write_bytes(dir / "USER2.ADD", "Other Owner\r\nthird@example.org\r\n");
        RunSpec s;
        s.args = {"3"};
        s.cwd = dir.path();
        s.closed_fds = closed;
        RunResult r = run_program(bin_path("pelvcnv"), s);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(read_bytes(dir / "PV0.ADD"),
                  "Old Owner\r\nfirst@example.org\r\nNone\r\nsecond@example.org\r\nNone\r\n");
        EXPECT_EQ(read_bytes(dir / "PV2.ADD"), "Other Owner\r\nthird@example.org\r\nNone\r\n");
        EXPECT_EQ(visible(names_in(dir.path())), (std::vector<std::string>{"PELVANE.LCK", "PV0.ADD", "PV2.ADD", "USER0.ADD", "USER2.ADD"}));
        if (!has(closed, 1)) {
            EXPECT_NE(r.out.find("USER2.ADD file updated successfully!"), std::string::npos);
        }
    }
}

}  // namespace
