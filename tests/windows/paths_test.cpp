// Paths on Windows: either separator, drive letters, full paths that need
// not exist, the program's own path, look-ups with wildcards that skip
// hidden files, folders and devices, and new BBS files named in lower
// case unless a file of that name exists (as the POSIX build names them).
#include <windows.h>

#include "common/bounded.h"
#include "mylibs/bbsio.h"
#include "tests/windows/win_fixture.h"

namespace {

using Paths = WinDirTest;

// A failed call yields "(failed)", which matches no wanted path, so the failure shows up in the
// comparison and the unfilled buffer is not read.
std::string full(const char* p) {
    char out[512];
    return host_fullpath(p, out, sizeof out) == 0 ? out : "(failed)";
}

// The rows fix what happens to the ends of a path: node1 followed by ".." cancels out, "."
// vanishes, and a trailing separator stays if it was given and is not added if it was not. The
// missing folders show that the disk need not agree.
TEST(PathsFull, DotsAreResolvedAndTheRestAppended) {
    const struct {
        const char* in;
        const char* want;
    } cases[] = {
        {"C:\\sbbs\\node1\\..\\ctrl\\", "C:\\sbbs\\ctrl\\"},
        {"C:/sbbs/./exec", "C:\\sbbs\\exec"},
        {"C:\\", "C:\\"},
        {"C:\\missing\\deeper\\", "C:\\missing\\deeper\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(full(c.in), c.want) << c.in;
    char cwd[512];
    ASSERT_EQ(host_getcwd(cwd, sizeof cwd), 0);
    EXPECT_EQ(full(""), cwd);
    // The current folder ends in a backslash only at a drive's root: "C:\" must give "C:\node1\",
    // while "C:\sbbs" needs a separator put in between.
    EXPECT_EQ(full("node1\\"), std::string(cwd) + (cwd[strlen(cwd) - 1] == '\\' ? "" : "\\") + "node1\\");
}

TEST(PathsSelf, OwnPathIsTheExecutable) {
    char self[512];
    ASSERT_EQ(host_self_path("ignored", self, sizeof self), 0);
    std::string s = self;
    EXPECT_EQ(s.substr(s.size() - 4), ".exe");
    EXPECT_NE(host_find(self, nullptr, 0), 0);
    // Four bytes cannot hold a path ending in ".exe" and its terminator, so the call must report
    // failure rather than hand back a cut path.
    EXPECT_EQ(host_self_path("ignored", self, 4), -1);
}

TEST_F(Paths, FindTakesWildcardsAndSkipsHiddenFoldersAndDevices) {
    CreateDirectoryA(at("MSGS").c_str(), nullptr);
    put("MSGS\\0007.MSG", "m");
    put("MSGS\\.0001.MSG", "hidden");
    // This folder's name also matches *.msg, as does the dot file above, so 0007.MSG is the one
    // entry the wildcard may return.
    CreateDirectoryA(at("MSGS\\0002.MSG").c_str(), nullptr);
    char out[512];
    ASSERT_EQ(host_find((dir + "/msgs/*.msg").c_str(), out, sizeof out), 1);
    EXPECT_EQ(std::string(out), at("MSGS\\0007.MSG")) << "the names as stored";
    EXPECT_EQ(host_find(at("MSGS\\0002.MSG").c_str(), nullptr, 0), 0) << "a folder";
    EXPECT_EQ(host_find(at("MSGS\\.0001.MSG").c_str(), nullptr, 0), 0) << "hidden";
    EXPECT_EQ(host_find(at("MSGS\\NUL").c_str(), nullptr, 0), 0) << "a device";
    EXPECT_EQ(host_file_size(at("msgs\\0007.msg").c_str()), 1);
    EXPECT_EQ(host_is_dir(at("msgs").c_str()), 1);
    EXPECT_EQ(host_is_dir(at("MSGS\\0007.MSG").c_str()), 0);
    // With the message gone, the folder still holds a dot file and a subfolder; the next look-up
    // finds nothing because both are skipped, not because the folder is empty.
    EXPECT_EQ(host_remove(at("msgs\\0007.msg").c_str()), 0);
    EXPECT_EQ(host_find(at("MSGS\\*.*").c_str(), nullptr, 0), 0);
}

TEST_F(Paths, NewBbsFilesAreNamedInLowerCase) {
    CreateDirectoryA(at("EXEC").c_str(), nullptr);
    put("EXEC\\PELV2.SRC", "");
    // Existing parts take their stored case and the rest is lowered. EXEC exists but PELV3.SRC
    // does not, giving EXEC\pelv3.src; nothing called DATA exists, so that path is lowered from
    // there down.
    const struct {
        std::string in, want;
    } cases[] = {
        {at("EXEC\\PELV3.SRC"), at("EXEC\\pelv3.src")},
        {at("exec\\pelv2.src"), at("EXEC\\PELV2.SRC")},
        {at("DATA\\MSGS\\N003.MSG"), at("data\\msgs\\n003.msg")},
        {dir + "/EXEC/PELV4.SRC", at("EXEC\\pelv4.src")},
    };
    for (const auto& c : cases) {
        char out[512];
        host_bbs_name(c.in.c_str(), out, sizeof out);
        EXPECT_EQ(std::string(out), c.want) << c.in;
    }
}

TEST_F(Paths, ChangingFolderInAnyCase) {
    CreateDirectoryA(at("Door").c_str(), nullptr);
    char saved[512], now[512];
    ASSERT_EQ(host_getcwd(saved, sizeof saved), 0);
    ASSERT_EQ(host_chdir(at("DOOR").c_str()), 0);
    ASSERT_EQ(host_getcwd(now, sizeof now), 0);
    EXPECT_EQ(host_chdir(at("missing").c_str()), -1);
    // The current folder belongs to the whole process, so it is put back before the check;
    // otherwise later tests would resolve relative paths inside Door.
    host_chdir(saved);
    EXPECT_EQ(_stricmp(now, at("Door").c_str()), 0) << now;
}

TEST(DoorPaths, SeparatorIsAddedOnlyWhenMissing) {
    const struct {
        const char* in;
        const char* want;
    } cases[] = {
        {"C:\\sbbs\\node1", "C:\\sbbs\\node1\\"},
        {"C:\\sbbs\\node1\\", "C:\\sbbs\\node1\\"},
        {"C:/sbbs/node1/", "C:/sbbs/node1/"},
        {"", ""},
    };
    // The path is changed in place, hence the copy. A forward slash already counts as a separator,
    // and an empty path stays empty, since "\" would mean the drive's root.
    for (const auto& c : cases) {
        char path[128];
        copy_bounded(path, sizeof path, c.in);
        backslash(path, sizeof path);
        EXPECT_STREQ(path, c.want) << c.in;
    }
}

TEST(Env, TimeZoneFromTheDosFormOfTz) {
    char out[64];
    const long t = 86400L * 365 + 3600 * 12 + 60 * 34;   // 1971-01-01 12:34 UTC
    // EST5EDT lies five hours west of UTC and January has no daylight time, so 12:34 becomes
    // 07:34. The second zone checks that a change takes effect within the same process.
    ASSERT_EQ(host_putenv("TZ=EST5EDT"), 0);
    host_strftime(out, sizeof out, "%Y-%m-%d %H:%M", t);
    EXPECT_STREQ(out, "1971-01-01 07:34");
    ASSERT_EQ(host_putenv("TZ=UTC0"), 0);
    host_strftime(out, sizeof out, "%H:%M", t);
    EXPECT_STREQ(out, "12:34");
    // One string has no name before the "=", the other has no "=" at all; both are refused.
    EXPECT_EQ(host_putenv("=x"), -1);
    EXPECT_EQ(host_putenv("TZ"), -1);
    // The date needs 11 bytes with its terminator. C leaves the buffer undefined when strftime
    // does not fit, so the empty string is a promise of the host function itself.
    EXPECT_EQ(host_strftime(out, 4, "%Y-%m-%d", t), 0u);
    EXPECT_STREQ(out, "");
}

}  // namespace
