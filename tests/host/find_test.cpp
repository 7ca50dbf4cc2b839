// Case-insensitive look-up, wildcards, names for new BBS files, full paths
// and the working directory.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/host/host_fixture.h"

using hosttest::ScratchDir;

namespace {

// A BBS tree as a DOS installation and a POSIX one mix it.
struct Tree {
    ScratchDir d;
    Tree() {
        d.mkdir("user");
        d.write("user/name.dat", "12345");
        d.mkdir("user/deep");
        d.write("user/deep/X.dat", "x");
        d.mkdir("MSGS");
        d.write("MSGS/0007.MSG", "mail");
        d.mkdir("exec");
        d.write("exec/PELV1.SRC", "old source");
        d.write("a.txt", "a");
        d.write("b.TXT", "bb");
        d.write("readme", "r");
        d.write(".hidden", "h");
        d.write("Mix.dat", "upper");
        d.write("mix.dat", "lower");
        d.write("Pair.dat", "second");
        d.write("PAIR.dat", "first");
        d.mkdir("sub.dat");
        d.mkdir(".config");
        d.write(".config/opts.cfg", "o");
    }
    std::string operator/(const std::string& rel) const { return d / rel; }
};

struct FindCase {
    const char* pattern;
    const char* found;   // relative to the tree, nullptr: none
};

const FindCase kFind[] = {
    {"USER/NAME.DAT", "user/name.dat"},
    {"user/name.dat", "user/name.dat"},
    {"msgs/0007.msg", "MSGS/0007.MSG"},
    {"Msgs/0007.Msg", "MSGS/0007.MSG"},
    {"USER/*.DAT", "user/name.dat"},
    {"user/n?me.*", "user/name.dat"},
    {"*.txt", "a.txt"},
    {"?.TXT", "a.txt"},
    {"b*", "b.TXT"},
    {"*", "Mix.dat"},            // first in byte order; hidden files and folders never
    {"README.*", "readme"},      // NAME.* also finds NAME without an extension
    {"mix.dat", "mix.dat"},      // the exact name wins
    {"MIX.DAT", "mix.dat"},      // else the lower-case name, as a BBS here names its files
    {"Pair.Dat", "PAIR.dat"},    // else the first case variant in byte order
    {"EXEC/Pelv1.src", "exec/PELV1.SRC"},   // folders the same way
    {"USER/DEEP/x.dat", "user/deep/X.dat"},    // two folders in another case
    {"User/Deep/X.DAT", "user/deep/X.dat"},
    {"USER/NONE/x.dat", nullptr},
    {"NOUSER/DEEP/x.dat", nullptr},
    {".config/OPTS.CFG", ".config/opts.cfg"},   // hidden folders may be named
    {".hidden", nullptr},
    {".*", nullptr},
    {"sub.dat", nullptr},        // a directory is not a file
    {"sub.*", nullptr},
    {"USER", nullptr},
    {"user/missing.dat", nullptr},
    {"nouser/name.dat", nullptr},
    {"user/name.dat/x", nullptr},
    {"*.none", nullptr},
};

TEST(Find, CaseInsensitiveWildcardsAndHiddenFiles) {
    Tree t;
    for (const FindCase& c : kFind) {
        char out[PATH_MAX];
        int r = host_find((t / c.pattern).c_str(), out, sizeof out);
        if (c.found) {
            EXPECT_EQ(r, 1) << c.pattern;
            EXPECT_EQ(std::string(out), t / c.found) << c.pattern;
        } else {
            EXPECT_EQ(r, 0) << c.pattern << " found " << out;
        }
    }
}

// A name looked for with its folder read first gives host_find's answer,
// every case of the table above (the wildcards go to host_find itself).
TEST(FindSeldom, SameAnswersAsFind) {
    Tree t;
    for (const FindCase& c : kFind) {
        char out[PATH_MAX], want[PATH_MAX];
        bool found = host_find((t / c.pattern).c_str(), want, sizeof want);
        EXPECT_EQ(host_find_seldom((t / c.pattern).c_str(), out, sizeof out), found) << c.pattern;
        if (found) {
            EXPECT_STREQ(out, want) << c.pattern;
        }
    }
    char cwd[PATH_MAX];
    ASSERT_EQ(host_getcwd(cwd, sizeof cwd), 0);
    ASSERT_EQ(host_chdir(t.d.path().c_str()), 0);
    char out[64];
    EXPECT_EQ(host_find_seldom("B.txt", out, sizeof out), 1) << "a bare name: the working folder";
    EXPECT_STREQ(out, "b.TXT");
    EXPECT_EQ(host_find_seldom("user/name.dat", out, 5), 0);
    EXPECT_EQ(host_find_seldom("", out, sizeof out), 0);
    ASSERT_EQ(host_chdir(cwd), 0);
}

// Links are followed as a status call follows them: a link to a file is
// that file, one to a folder or to nothing is no file.
TEST(FindSeldom, LinksAsTheLookUpFollowsThem) {
    Tree t;
    ASSERT_EQ(symlink((t / "a.txt").c_str(), (t / "exec/BAJA.EXE").c_str()), 0);
    ASSERT_EQ(symlink((t / "sub.dat").c_str(), (t / "exec/baja.exe").c_str()), 0);
    ASSERT_EQ(symlink((t / "gone").c_str(), (t / "exec/Baja.Exe").c_str()), 0);
    char out[PATH_MAX];
    EXPECT_EQ(host_find_seldom((t / "exec/baja.exe").c_str(), out, sizeof out), 1);
    EXPECT_EQ(std::string(out), t / "exec/BAJA.EXE") << "a link to a folder passed over for one to a file";
    ASSERT_EQ(unlink((t / "exec/BAJA.EXE").c_str()), 0);
    EXPECT_EQ(host_find_seldom((t / "exec/BAJA.EXE").c_str(), out, sizeof out), 0);
}

// Nothing is kept between two look-ups: a name another program creates,
// in another letter case, after one look found it missing is found by the
// next, and one it removes is missing again.
TEST(FindSeldom, AnotherProgramsNewNameIsFoundNextTime) {
    Tree t;
    const std::string want = t / "exec/INTRSBBS.DAT";
    EXPECT_FALSE(host_find_seldom(want.c_str(), nullptr, 0));
    std::string make = "printf 1 > '" + (t / "exec/IntrsBbs.dat") + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    char out[PATH_MAX];
    EXPECT_EQ(host_find_seldom(want.c_str(), out, sizeof out), 1);
    EXPECT_EQ(std::string(out), t / "exec/IntrsBbs.dat");
    std::string lower = "printf 2 > '" + (t / "exec/intrsbbs.dat") + "'";
    ASSERT_EQ(std::system(lower.c_str()), 0);
    EXPECT_EQ(host_find_seldom(want.c_str(), out, sizeof out), 1);
    EXPECT_EQ(std::string(out), t / "exec/intrsbbs.dat") << "the lower-case name before another case";
    std::string gone = "rm '" + (t / "exec/IntrsBbs.dat") + "' '" + (t / "exec/intrsbbs.dat") + "'";
    ASSERT_EQ(std::system(gone.c_str()), 0);
    EXPECT_FALSE(host_find_seldom(want.c_str(), nullptr, 0));
}

TEST(Find, RelativePathsSizesRemovalAndSmallBuffers) {
    Tree t;
    char cwd[PATH_MAX];
    ASSERT_EQ(host_getcwd(cwd, sizeof cwd), 0);
    ASSERT_EQ(host_chdir(t.d.path().c_str()), 0);
    char out[64];
    EXPECT_EQ(host_find("USER/NAME.DAT", out, sizeof out), 1);
    EXPECT_STREQ(out, "user/name.dat");
    EXPECT_EQ(host_find("./B.txt", out, sizeof out), 1);
    EXPECT_STREQ(out, "./b.TXT");
    EXPECT_EQ(host_find("user/name.dat", out, 5), 0) << "a path that does not fit is not reported";
    EXPECT_STREQ(out, "");
    EXPECT_EQ(host_find("user/name.dat", nullptr, 0), 1);
    EXPECT_EQ(host_find("", out, sizeof out), 0);

    EXPECT_EQ(host_file_size("USER/NAME.DAT"), 5);
    EXPECT_EQ(host_file_size("*.TXT"), 1);
    EXPECT_EQ(host_file_size("sub.dat"), -1);
    EXPECT_EQ(host_file_size("none"), -1);

    EXPECT_EQ(host_is_dir("EXEC"), 1);
    EXPECT_EQ(host_is_dir("exec/"), 1);
    EXPECT_EQ(host_is_dir("a.txt"), 0);
    EXPECT_EQ(host_is_dir("nothing"), 0);

    EXPECT_EQ(host_remove("MSGS/0007.msg"), 0);
    EXPECT_FALSE(t.d.exists("MSGS/0007.MSG"));
    EXPECT_EQ(host_remove("MSGS/0007.msg"), -1);
    EXPECT_EQ(host_remove("sub.dat"), -1);
    EXPECT_TRUE(t.d.exists("sub.dat"));
    ASSERT_EQ(host_chdir(cwd), 0);
}

TEST(BbsName, ReusesAnyCaseElseLowerCase) {
    Tree t;
    const struct {
        const char* given;
        const char* want;
    } cases[] = {
        {"USER/NAME.DAT", "user/name.dat"},
        {"EXEC/pelv1.src", "exec/PELV1.SRC"},
        {"EXEC/PELV3.SRC", "exec/pelv3.src"},
        {"MSGS/N003.MSG", "MSGS/n003.msg"},
        {"msgs/N003.MSG", "MSGS/n003.msg"},
        {"NEWDIR/SUB/FILE.TXT", "newdir/sub/file.txt"},
        {"Plain.Txt", "plain.txt"},
    };
    for (const auto& c : cases) {
        char out[PATH_MAX];
        host_bbs_name((t / c.given).c_str(), out, sizeof out);
        EXPECT_EQ(std::string(out), t / c.want) << c.given;
    }
    char small[8];
    host_bbs_name((t / "EXEC/PELV3.SRC").c_str(), small, sizeof small);
    EXPECT_STREQ(small, "");
}

TEST(FullPath, ResolvesDotsAndKeepsAMissingTail) {
    ScratchDir d;
    d.mkdir("ctrl");
    d.mkdir("node1");
    symlink((d / "node1").c_str(), (d / "link").c_str());
    const std::string r = d.path();
    const struct {
        std::string in;
        std::string want;
    } cases[] = {
        {r + "/node1/../ctrl/", r + "/ctrl/"},
        {r + "/node1/./../EXEC/", r + "/EXEC/"},
        {r + "/missing/deeper/../x", r + "/missing/x"},
        {r + "/missing/../ctrl", r + "/ctrl"},
        {r + "//ctrl///", r + "/ctrl/"},
        {r + "/link/../ctrl", r + "/ctrl"},
        {r + "/link/", r + "/node1/"},
        {"/..", "/"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        char out[PATH_MAX];
        EXPECT_EQ(host_fullpath(c.in.c_str(), out, sizeof out), 0) << c.in;
        EXPECT_EQ(std::string(out), c.want) << c.in;
    }

    char cwd[PATH_MAX], out[PATH_MAX];
    ASSERT_EQ(host_getcwd(cwd, sizeof cwd), 0);
    ASSERT_EQ(host_chdir((r + "/NODE1").c_str()), 0) << "a directory is found in any case";
    EXPECT_EQ(host_fullpath("", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), r + "/node1");
    EXPECT_EQ(host_fullpath("../ctrl/", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), r + "/ctrl/");
    EXPECT_EQ(host_fullpath(".", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), r + "/node1");
    ASSERT_EQ(host_chdir(cwd), 0);

    char small[4];
    EXPECT_EQ(host_fullpath((r + "/ctrl").c_str(), small, sizeof small), -1);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(host_getcwd(small, sizeof small), -1);
    EXPECT_EQ(host_chdir((r + "/none").c_str()), -1);
}

TEST(SelfPath, IsTheRealExecutable) {
    char out[PATH_MAX];
    ASSERT_EQ(host_self_path("ignored", out, sizeof out), 0);
    char* real = realpath("/proc/self/exe", nullptr);
    ASSERT_NE(real, nullptr);
    EXPECT_STREQ(out, real);
    free(real);
    EXPECT_EQ(out[0], '/');
}

}  // namespace

namespace {

int stat_calls = 0;
int counting_stat(const char* path, struct stat* st) {
    stat_calls++;
    return host_sys_real.stat(path, st);
}

}  // namespace

// On a network file system every look-up is a round trip to the server: a
// file the door names in upper case in the lower-case tree a BBS on this
// host keeps costs two status calls however deep the tree, and one in a
// folder the door also names in upper case a few more, never one for each
// folder of the path.
TEST(Find, FewLookUpsInALowerCaseTree) {
    ScratchDir d;
    d.mkdir("a");
    d.mkdir("a/b");
    d.mkdir("a/b/c");
    d.mkdir("a/b/c/node1");
    d.write("a/b/c/node1/xtrn.dat", "x");
    d.mkdir("a/b/c/user");
    d.write("a/b/c/user/name.dat", "n");
    const struct {
        const char* path;
        const char* found;
        int stats;
    } cases[] = {
        {"a/b/c/node1/xtrn.dat", "a/b/c/node1/xtrn.dat", 1},
        {"a/b/c/node1/XTRN.DAT", "a/b/c/node1/xtrn.dat", 2},
        {"a/b/c/USER/NAME.DAT", "a/b/c/user/name.dat", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        hosttest::SysGuard guard;
        host_sys.stat = counting_stat;
        stat_calls = 0;
        char out[PATH_MAX];
        EXPECT_EQ(host_find((d / c.path).c_str(), out, sizeof out), 1);
        EXPECT_EQ(std::string(out), d / c.found);
        EXPECT_EQ(stat_calls, c.stats);
    }
}

namespace {

int open_calls = 0;
int counting_open(const char* path, int flags, mode_t mode) {
    open_calls++;
    return host_sys_real.open(path, flags, mode);
}

std::string read_handle(int h) {
    char buf[64];
    long n = host_read(h, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

// The opener tries the likely names by opening them, so a file found as
// written or in lower case costs no status call before its open; every
// other name is still found as the look-up finds it, and each open looks
// afresh: a file renamed to another letter case between two opens is
// found under its new name.
TEST(Open, LikelyNamesCostNoStatusCallAndEveryCaseIsFound) {
    Tree t;
    const struct {
        const char* path;
        const char* content;   // nullptr: not opened
        int stats, opens;
    } cases[] = {
        {"user/name.dat", "12345", 0, 1},
        {"user/NAME.DAT", "12345", 0, 2},
        {"USER/NAME.DAT", "12345", 0, 4},    // folder and file in another case: tried in the lower-case folder
        {"Msgs/0007.msg", "mail", 3, 4},     // a folder in neither case: found after all
        {"MIX.DAT", "lower", 0, 2},          // the lower-case name before any other
        {"Pair.Dat", "first", 2, 3},         // else the first case variant in byte order
        {"msgs/0007.msg", "mail", 2, 3},
        {"user/missing.dat", nullptr, 0, 1},
        {"sub.dat", nullptr, 0, 1},          // a directory is opened by no one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        hosttest::SysGuard guard;
        host_sys.stat = counting_stat;
        host_sys.open = counting_open;
        stat_calls = open_calls = 0;
        int h = host_open((t / c.path).c_str(), HOST_RDONLY, HOST_DENY_NONE);
        if (!c.content) {
            EXPECT_LT(h, 0);
        } else {
            ASSERT_GE(h, 0);
            EXPECT_EQ(read_handle(h), c.content);
            host_close(h);
        }
        EXPECT_EQ(stat_calls, c.stats);
        EXPECT_EQ(open_calls, c.opens);
    }
    // Renamed to another case between two opens: found again.
    for (const char* now : {"user/Name.Dat", "user/NAME.DAT", "user/name.dat"}) {
        SCOPED_TRACE(now);
        char before[PATH_MAX];
        ASSERT_TRUE(host_find((t / "user/name.dat").c_str(), before, sizeof before));
        ASSERT_EQ(std::rename(before, (t / now).c_str()), 0);
        int h = host_open((t / "USER/NAME.DAT").c_str(), HOST_RDONLY, HOST_DENY_NONE);
        ASSERT_GE(h, 0);
        EXPECT_EQ(read_handle(h), "12345");
        host_close(h);
    }
}

// Creating opens an existing file of the name in any case; a link is still
// refused where no link may be followed, whatever case it is named in; a
// file that cannot be opened says why.
TEST(Open, CreatingReusesAnyCaseAndALinkIsRefused) {
    Tree t;
    int h = host_open((t / "README").c_str(), HOST_RDWR | HOST_CREAT, HOST_DENY_NONE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(read_handle(h), "r");
    host_close(h);
    EXPECT_FALSE(t.d.exists("README"));
    ASSERT_EQ(symlink((t / "readme").c_str(), (t / "link.dat").c_str()), 0);
    for (const char* name : {"link.dat", "LINK.DAT"}) {
        SCOPED_TRACE(name);
        EXPECT_LT(host_open((t / name).c_str(), HOST_RDONLY | HOST_NOLINK, HOST_DENY_NONE), 0);
        EXPECT_LT(host_open((t / name).c_str(), HOST_RDWR | HOST_CREAT | HOST_NOLINK, HOST_DENY_NONE), 0);
    }
    EXPECT_EQ(t.d.read("readme"), "r");
    EXPECT_LT(host_open((t / "SUB.DAT").c_str(), HOST_WRONLY, HOST_DENY_NONE), 0);
    EXPECT_EQ(errno, EISDIR);
    // A new file: its folder, just read as written, is not looked at again;
    // one named in another case is found.
    const struct {
        const char* path;
        const char* made;
        int stats;
    } made[] = {{"exec/NEW.DAT", "exec/NEW.DAT", 0}, {"EXEC/Other.Dat", "exec/Other.Dat", -1}};   // -1: not counted
    for (const auto& c : made) {
        SCOPED_TRACE(c.path);
        hosttest::SysGuard guard;
        host_sys.stat = counting_stat;
        stat_calls = 0;
        h = host_open((t / c.path).c_str(), HOST_RDWR | HOST_CREAT, HOST_DENY_NONE);
        ASSERT_GE(h, 0);
        host_close(h);
        EXPECT_TRUE(t.d.exists(c.made));
        if (c.stats >= 0) {
            EXPECT_EQ(stat_calls, c.stats);
        }
    }
}

// In a folder found in another case than written, the file's likely names
// are opened straight away; what they are decides as the look-up's status
// calls would: a dangling link is no file (another case of the name is),
// a link is refused where links are, a folder is no file to open.
TEST(Open, InAFolderOfAnotherCaseAsTheLookUpDecides) {
    ScratchDir d;
    d.mkdir("DATA");
    d.write("DATA/X.Dat", "variant");
    ASSERT_EQ(symlink((d / "gone").c_str(), (d / "DATA/x.dat").c_str()), 0);
    d.write("DATA/real.dat", "real");
    ASSERT_EQ(symlink((d / "DATA/real.dat").c_str(), (d / "DATA/link.dat").c_str()), 0);
    d.mkdir("DATA/sub.dat");
    const struct {
        const char* path;
        int access;
        const char* content;   // nullptr: refused
    } cases[] = {
        {"data/X.DAT", HOST_RDONLY, "variant"},
        {"data/LINK.DAT", HOST_RDONLY, "real"},
        {"data/LINK.DAT", HOST_RDONLY | HOST_NOLINK, nullptr},
        {"data/SUB.DAT", HOST_RDONLY, nullptr},
        {"data/REAL.DAT", HOST_RDWR, "real"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int h = host_open((d / c.path).c_str(), c.access, HOST_DENY_NONE);
        if (!c.content) {
            EXPECT_LT(h, 0);
            continue;
        }
        ASSERT_GE(h, 0);
        EXPECT_EQ(read_handle(h), c.content);
        host_close(h);
    }
}

namespace {

void note_name(const char* name, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->push_back(name); }

// The names host_list_dir gives for dir, or {"-1"} when it fails.
std::vector<std::string> listed(const std::string& dir) {
    std::vector<std::string> names;
    if (host_list_dir(dir.c_str(), note_name, &names) != 0) return {"-1"};
    return names;
}

}  // namespace

// A folder is read by its likely names straight away (as written, then in
// lower case) and by the full look-up otherwise; the answer is the
// look-up's in every case.  Each listing looks anew: a folder another
// process makes in another letter case between two listings is seen.
TEST(ListDir, ReadsTheFolderTheLookUpFinds) {
    struct Case {
        std::vector<std::string> folders;   // each holds a file named after it
        const char* given;
        std::vector<std::string> want;
    } cases[] = {
        {{"data", "data/MSGS"}, "data/MSGS", {"in-MSGS"}},
        {{"data", "data/msgs"}, "data/MSGS", {"in-msgs"}},
        {{"data", "data/Msgs"}, "data/MSGS", {"in-Msgs"}},
        {{"data", "data/MSGS", "data/msgs"}, "data/MSGS", {"in-MSGS"}},
        {{"data", "data/MSGS", "data/msgs"}, "data/Msgs", {"in-msgs"}},
        {{"data", "data/MSGS"}, "data/msgs", {"in-MSGS"}},
        {{"data", "data/msgs"}, "DATA/MSGS", {"in-msgs"}},
        {{"data"}, "data/MSGS", {"-1"}},
    };
    for (const Case& c : cases) {
        ScratchDir d;
        for (const std::string& f : c.folders) {
            d.mkdir(f);
            d.write(f + "/in-" + f.substr(f.rfind('/') + 1), "x");
        }
        EXPECT_EQ(listed(d / c.given), c.want) << c.given;
    }
    ScratchDir d;
    d.mkdir("data");
    d.write("data/MSGS", "a file");
    EXPECT_EQ(listed(d / "data/MSGS"), (std::vector<std::string>{"-1"}));

    ScratchDir t;
    t.mkdir("data");
    t.mkdir("data/msgs");
    EXPECT_EQ(listed(t / "data/MSGS"), (std::vector<std::string>{}));
    const std::string make = "mkdir '" + (t / "data/MSGS") + "' && touch '" + (t / "data/MSGS/n001.msg") + "'";
    ASSERT_EQ(system(make.c_str()), 0);
    EXPECT_EQ(listed(t / "data/MSGS"), (std::vector<std::string>{"n001.msg"}));
    const std::string gone = "rm -r '" + (t / "data/MSGS") + "'";
    ASSERT_EQ(system(gone.c_str()), 0);
    EXPECT_EQ(listed(t / "data/MSGS"), (std::vector<std::string>{}));
}
