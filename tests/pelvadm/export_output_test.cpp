// Where export -o writes: a regular file created or replaced, "-" for
// standard output; a link (even /dev/stdout), a device, a FIFO, a folder
// and every name the door keeps are refused, and nothing is written.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/pelvadm/adm_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kBook = book_file({{"alice@example.org", "Alice"}});

TEST(ExportOutput, RefusedTargetsAreLeftAsTheyWere) {
    const struct {
        const char* what;
        std::string target;   // relative to the door directory
        void (*make)(const std::string& path);
        int code;
        const char* error;
    } cases[] = {
        {"a link to a file outside", "out.vcf",
         [](const std::string& p) { fs::create_symlink("../../victim", p); }, 3, "out.vcf: is a symbolic link"},
        {"a link to nothing", "out.vcf", [](const std::string& p) { fs::create_symlink("../../none", p); }, 3,
         "out.vcf: is a symbolic link"},
        // Made as /dev/stdout is, but in the tree: a faulty export run as
        // root would replace the system's own with a plain file.
        {"a link like /dev/stdout", "stdout",
         [](const std::string& p) { fs::create_symlink("/proc/self/fd/1", p); }, 3, "stdout: is a symbolic link"},
        {"a device", "/dev/null", nullptr, 3, "/dev/null: is not a plain file (a device or a FIFO)"},
        {"a folder", "folder", [](const std::string& p) { fs::create_directory(p); }, 3, "folder: is a folder"},
        {"the book", "PV12.ADD", nullptr, 1, "PV12.ADD: the door keeps a file of that name (PV12.ADD)"},
        {"the book in lower case", "pv12.add", nullptr, 1, "the door keeps a file of that name"},
        {"another book, not there", "PV7.ADD", nullptr, 1, "the door keeps a file of that name"},
        {"the kept old book", "pv12.BAK", nullptr, 1, "the door keeps a file of that name (pv12.BAK)"},
        {"the lock file", "pelvane.lck", nullptr, 1, "the door keeps a file of that name"},
        {"the configuration", "PELVANE.CFG", nullptr, 1, "the door keeps a file of that name"},
        {"a book's temporary", ".PV12.ADD.4242.0.new", nullptr, 1, "a file of that name (PV12.ADD)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AdmTree t(kBook);
        write_bytes(t.tree.root() + "victim", "outside\n");
        const std::string path = c.target[0] == '/' ? c.target : t.dir() + c.target;
        if (c.make) c.make(path);
        // A link into /proc cannot be looked through for a snapshot.
        const bool proc_link = c.target == "stdout";
        auto before = proc_link ? decltype(snapshot("")){} : snapshot(t.tree.root());
        RunResult r = t.run({"export", "12", "-o", c.target});
        EXPECT_EQ(r.exit_code, c.code) << r.caller;
        EXPECT_NE(r.caller.find(c.error), std::string::npos) << r.caller;
        if (proc_link) {
            EXPECT_TRUE(fs::is_symlink(path));
            continue;
        }
        auto after = snapshot(t.tree.root());
        after.erase("xtrn/pelvane/PELVANE.LCK");
        before.erase("xtrn/pelvane/PELVANE.LCK");
        EXPECT_EQ(after, before);
    }
}

// Outside the tree: reading a FIFO's bytes for the snapshot would block.
TEST(ExportOutput, AFifoIsRefused) {
    AdmTree t(kBook);
    const std::string pipe = (fs::temp_directory_path() / ("pelvadm-fifo-" + std::to_string(getpid()))).string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    RunResult r = t.run({"export", "12", "-o", pipe});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.caller.find("is not a plain file (a device or a FIFO)"), std::string::npos) << r.caller;
    struct stat st;
    EXPECT_TRUE(stat(pipe.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    fs::remove(pipe);
}

TEST(ExportOutput, AFileIsMadeOrReplacedAndADashIsStandardOutput) {
    AdmTree t(kBook);
    write_bytes(t.dir() + "old.csv", "old contents\n");
    for (const char* name : {"old.csv", "new.csv"}) {
        RunResult r = t.run({"export", "12", "--format", "csv", "-o", name});
        EXPECT_EQ(r.exit_code, 0) << r.caller;
        EXPECT_EQ(t.file(name), "\"alice\",\"alice@example.org\",\"\",\"Alice\",\"\"\n");
    }
    RunResult d = t.run({"export", "12", "--format", "csv", "-o", "-"});
    EXPECT_EQ(d.exit_code, 0) << d.caller;
    EXPECT_EQ(d.out, "\"alice\",\"alice@example.org\",\"\",\"Alice\",\"\"\n");
    EXPECT_FALSE(t.has("-"));
}

}  // namespace
