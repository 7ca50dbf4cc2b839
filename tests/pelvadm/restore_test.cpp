// pelvadm restores a book as the door does: a book missing after a rename
// cut in two comes back from the newest whole ".new" temporary of a dead
// writer before any command reads it; an older one goes first, one with a
// second name is never taken, and a write over a missing book keeps the
// temporaries it was not built from.
#include <unistd.h>

#include <filesystem>

#include "tests/pelvadm/adm_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kWhole = book_file({{"alice@example.org", "Alice"}, {"bob@example.org", "Bob"}});
const std::string kOlder = book_file({{"alice@example.org", "Alice"}});

// A tree whose PV12.ADD is gone, its whole new version left as a dead
// writer's ".new" (its writer killed between the two renames).
struct CutRename : AdmTree {
    CutRename() : AdmTree("") {
        fs::remove(dir() + "PV12.ADD");
        put(".PV12.ADD.4243.0.new", kWhole, 50);
    }
    void put(const std::string& name, const std::string& bytes, int seconds_ago) const {
        write_bytes(dir() + name, bytes);
        fs::last_write_time(dir() + name, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
    }
};

TEST(Restore, EveryReadingCommandPutsTheWholeBookBackFirst) {
    const std::vector<std::vector<std::string>> commands = {
        {"show", "12"}, {"export", "12"}, {"verify", "12"}, {"books"}, {"repair", "12"}};
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        CutRename t;
        RunResult r = t.run(args);
        EXPECT_EQ(r.exit_code, 0) << r.caller << r.out;
        EXPECT_EQ(t.file("PV12.ADD"), kWhole);
        EXPECT_FALSE(t.has(".PV12.ADD.4243.0.new"));
    }
    CutRename t;
    EXPECT_NE(t.run({"show", "12"}).out.find("owner Test Caller, 2 entries"), std::string::npos);
}

TEST(Restore, ImportWithOwnerAddsToTheRestoredBook) {
    CutRename t;
    const std::string file = t.tree.root() + "in.vcf";
    write_bytes(file, "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL:carol@example.org\r\nNOTE:Carol\r\nEND:VCARD\r\n");
    RunResult r = t.run({"import", "12", file, "--owner", "Test Caller"});
    EXPECT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_EQ(t.file("PV12.ADD"), book_file({{"alice@example.org", "Alice"},
                                             {"bob@example.org", "Bob"},
                                             {"carol@example.org", "Carol"}}));
}

TEST(Restore, OlderOnesGoFirstAndOneWithTwoNamesIsNeverTaken) {
    CutRename t;
    t.put(".PV12.ADD.4242.0.new", kOlder, 100);
    RunResult r = t.run({"show", "12"});
    EXPECT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_EQ(t.file("PV12.ADD"), kWhole);
    EXPECT_FALSE(t.has(".PV12.ADD.4242.0.new")) << "a lost rename must never bring the older book back";

    CutRename linked;
    ASSERT_EQ(link((linked.dir() + ".PV12.ADD.4243.0.new").c_str(), (linked.tree.root() + "elsewhere").c_str()), 0);
    RunResult s = linked.run({"show", "12"});
    EXPECT_EQ(s.exit_code, 3);
    EXPECT_NE(s.caller.find("PV12.ADD: no such book"), std::string::npos) << s.caller;
    EXPECT_TRUE(linked.has(".PV12.ADD.4243.0.new"));
    EXPECT_FALSE(linked.has("PV12.ADD"));
}

// A .new that cannot be restored (a second name) is still there after an
// import wrote a book over the missing one: only the next writer, with the
// book in place, clears it, and verify names it meanwhile.
TEST(Restore, AWriteOverAMissingBookKeepsWhatItWasNotBuiltFrom) {
    CutRename t;
    ASSERT_EQ(link((t.dir() + ".PV12.ADD.4243.0.new").c_str(), (t.tree.root() + "elsewhere").c_str()), 0);
    const std::string file = t.tree.root() + "in.vcf";
    write_bytes(file, "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL:carol@example.org\r\nNOTE:Carol\r\nEND:VCARD\r\n");
    ASSERT_EQ(t.run({"import", "12", file, "--owner", "Test Caller"}).exit_code, 0);
    EXPECT_TRUE(t.has(".PV12.ADD.4243.0.new"));
    RunResult v = t.run({"verify", "12"});
    EXPECT_EQ(v.exit_code, 2);
    EXPECT_NE(v.out.find("temporary .PV12.ADD.4243.0.new is left beside it"), std::string::npos) << v.out;
}

TEST(Restore, VerifyNamesALeftoverTemporaryOfTheKeptOldBook) {
    AdmTree t(kWhole);
    write_bytes(t.dir() + ".PV12.BAK.4242.0.new", kOlder);
    RunResult v = t.run({"verify", "12"});
    EXPECT_EQ(v.exit_code, 2);
    EXPECT_NE(v.out.find("a writer's temporary .PV12.BAK.4242.0.new is left beside it"), std::string::npos) << v.out;
}

}  // namespace
