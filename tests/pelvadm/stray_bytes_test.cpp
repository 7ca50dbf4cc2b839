// A book with bytes the line reader passes over: a Ctrl-Z before its last
// entry, NUL bytes, an empty line where a note belongs.  The door keeps
// every entry through its write-back, verify and check name each, and
// repair keeps the entries as the door reads them.
#include "tests/pelvadm/adm_fixture.h"

namespace {

TEST(StrayBytes, TheDoorKeepsTheEntriesAfterACtrlZ) {
    AdmTree t("Test Caller\r\nalice@example.org\r\nAlice\r\n\x1a" "bob@example.org\r\nBob\r\n");
    RunSpec s;
    s.keys = "Q";
    ASSERT_EQ(run_door(t.tree, s).exit_code, 0);
    EXPECT_EQ(t.file("PV12.ADD"), book_file({{"alice@example.org", "Alice"}, {"bob@example.org", "Bob"}}));
}

TEST(StrayBytes, VerifyAndCheckNameThemAndRepairKeepsWhatTheDoorReads) {
    const std::string kept = book_file({{"alice@example.org", "Alice"}, {"bob@example.org", "Bob"}});
    const struct {
        const char* what;
        std::string book;
        const char* found;
        std::string repaired;
    } cases[] = {
        {"Ctrl-Z before the last entry", "Test Caller\r\nalice@example.org\r\nAlice\r\n\x1a" "bob@example.org\r\nBob\r\n",
         "PV12.ADD: Ctrl-Z: 1 Ctrl-Z byte with entries after it (the first on line 4)", kept},
        {"NUL bytes", std::string("Test Caller\r\nalice@exa\0mple.org\r\nAlice\r\nbob@example.org\r\nB\0ob\r\n", 62),
         "PV12.ADD: NUL bytes: 2 NUL bytes (the first on line 2): the door passes over them", kept},
        {"empty note line", "Test Caller\r\nalice@example.org\r\n\r\nbob@example.org\r\nBob\r\n",
         "PV12.ADD: entry 1: empty line: line 3, where this entry's note belongs, is empty: the door passes over "
         "it, so the next line (bob@example.org) is read as the note",
         book_file({{"alice@example.org", "bob@example.org"}, {"Bob", "None"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AdmTree t(c.book);
        RunResult v = t.run({"verify", "12"});
        EXPECT_EQ(v.exit_code, 2) << v.out;
        EXPECT_NE(v.out.find(c.found), std::string::npos) << v.out;
        RunResult ch = adm({"check", t.tree.node_dir()}, t.dir());
        EXPECT_NE(ch.out.find(std::string("warn    caller's book: ") + c.found), std::string::npos) << ch.out;
        RunResult r = t.run({"repair", "12"});
        EXPECT_EQ(r.exit_code, 0) << r.caller;
        EXPECT_EQ(t.file("PV12.ADD"), c.repaired);
        EXPECT_EQ(t.run({"verify", "12"}).exit_code, 0);
    }
}

TEST(StrayBytes, HarmlessOnesAreNotDamage) {
    for (const char* book : {"Test Caller\r\nalice@example.org\r\nAlice\r\n\x1a",
                             "Test Caller\r\nalice@example.org\r\nAlice\r\n\r\n\r\nbob@example.org\r\nBob\r\n\r\n"}) {
        AdmTree t(book);
        RunResult v = t.run({"verify", "12"});
        EXPECT_EQ(v.exit_code, 0) << v.out;
    }
}

}  // namespace
