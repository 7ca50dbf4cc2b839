// Files the door must never reach through a link on Windows: a message
// file or lock file opened with HOST_NOLINK is refused when it has a second
// name (a hard link) or is a symbolic link, and taken when it is a plain
// file; and a book whose rename was cut in two comes back from its newest
// whole temporary.
#include <windows.h>

#include <string>

#include "tests/windows/win_fixture.h"

namespace {

using Links = WinDirTest;

TEST_F(Links, AFileWithASecondNameIsNeverOpenedWithoutLinks) {
    put("outside.txt", "secret\r\n");
    ASSERT_TRUE(CreateHardLinkA(at("0012.msg").c_str(), at("outside.txt").c_str(), nullptr));
    EXPECT_EQ(host_open(at("0012.msg").c_str(), HOST_RDWR | HOST_NOLINK, HOST_DENY_ALL), HOST_ERR_OTHER);
    EXPECT_EQ(host_open(at("0012.msg").c_str(), HOST_WRONLY | HOST_CREAT | HOST_APPEND | HOST_NOLINK, HOST_DENY_ALL),
              HOST_ERR_OTHER);
    EXPECT_EQ(get("outside.txt"), "secret\r\n");

    put("0013.msg", "hello\r\n");
    int h = host_open(at("0013.msg").c_str(), HOST_RDWR | HOST_NOLINK, HOST_DENY_ALL);
    ASSERT_GE(h, 0);
    EXPECT_EQ(host_sync(h), 0);
    host_close(h);
}

// A symbolic link as made with CreateSymbolicLink; false (and a reason)
// when the host made none: Wine 8.0 reports success and creates nothing.
bool symbolic_link(const std::string& link, const std::string& target, std::string& why) {
    if (!CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        why = "CreateSymbolicLink failed (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    DWORD a = GetFileAttributesA(link.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_REPARSE_POINT)) {
        why = "CreateSymbolicLink reported success but made no link (as Wine 8.0 does)";
        return false;
    }
    return true;
}

TEST_F(Links, ASymbolicLinkIsNeverOpenedWithoutLinks) {
    put("outside.txt", "secret\r\n");
    std::string why;
    if (!symbolic_link(at("0012.msg"), at("outside.txt"), why)) GTEST_SKIP() << why;
    EXPECT_EQ(host_open(at("0012.msg").c_str(), HOST_RDWR | HOST_NOLINK, HOST_DENY_ALL), HOST_ERR_OTHER);
    EXPECT_EQ(host_open(at("0012.msg").c_str(), HOST_WRONLY | HOST_CREAT | HOST_APPEND | HOST_NOLINK, HOST_DENY_ALL),
              HOST_ERR_OTHER);
    EXPECT_EQ(get("outside.txt"), "secret\r\n");

    // A link to nothing: its target is never created through it.
    ASSERT_TRUE(symbolic_link(at("0013.msg"), at("nowhere.txt"), why)) << why;
    EXPECT_EQ(host_open(at("0013.msg").c_str(), HOST_WRONLY | HOST_CREAT | HOST_APPEND | HOST_NOLINK, HOST_DENY_ALL),
              HOST_ERR_OTHER);
    EXPECT_EQ(GetFileAttributesA(at("nowhere.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Sets a file's last write time `seconds_ago` seconds back.
void set_age(const std::string& path, long seconds_ago) {
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= static_cast<ULONGLONG>(seconds_ago) * 10000000ULL;   // 100 ns units
    FILETIME then = {t.LowPart, t.HighPart};
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &then));
    CloseHandle(h);
}

bool odd_lines(const char* path) {
    long n = host_whole_lines(path, 1 << 20);
    return n >= 1 && n % 2 == 1;
}

TEST_F(Links, ACutRenameIsRestoredFromTheWholeTemporary) {
    put(".PV12.ADD.4243.0.new", "Test Caller\r\nnew@example.org\r\nNew\r\n");
    put(".PV12.ADD.4244.0.new", "Test Caller\r\nnew@example.org\r\n");   // cut short
    // Never synced (its writer was killed): it looks whole, but is newer
    // than the whole one and must not win.
    put(".PV12.ADD.4245.0.tmp", "Test Caller\r\nhalf@example.org\r\nHalf\r\n");
    HostTextIn in;
    ASSERT_TRUE(in.open_replaced(at("PV12.ADD").c_str(), odd_lines));
    in.close();
    EXPECT_EQ(get("PV12.ADD"), "Test Caller\r\nnew@example.org\r\nNew\r\n");
    // Once the book is there, the next writer clears what is left.
    HostTextOut out;
    ASSERT_TRUE(out.open(at("PV12.ADD").c_str()));
    out.put("Test Caller\n");
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(names(), std::vector<std::string>{"PV12.ADD"});
}

// Two whole temporaries of a cut rename (two writers' files, both synced
// before their renames were cut): the newer one is put in place, whichever
// name comes first in the folder.
TEST_F(Links, ACutRenameIsRestoredFromTheNewerOfTwoWholeTemporaries) {
    const std::string older = "Test Caller\r\nold@example.org\r\nOld\r\n",
                      newer = "Test Caller\r\nnew@example.org\r\nNew\r\n";
    for (bool newer_named_first : {true, false}) {
        SCOPED_TRACE(newer_named_first ? "the newer one named first" : "the older one named first");
        const std::string first = ".PV12.ADD.4243.0.new", second = ".PV12.ADD.4250.0.new";
        put(first, newer_named_first ? newer : older);
        put(second, newer_named_first ? older : newer);
        set_age(at(newer_named_first ? first : second), 50);
        set_age(at(newer_named_first ? second : first), 100);
        HostTextIn in;
        ASSERT_TRUE(in.open_replaced(at("PV12.ADD").c_str(), odd_lines));
        in.close();
        EXPECT_EQ(get("PV12.ADD"), newer);
        // The next writer clears the other one.
        HostTextOut out;
        ASSERT_TRUE(out.open(at("PV12.ADD").c_str()));
        out.put("Test Caller\n");
        ASSERT_TRUE(out.commit());
        EXPECT_EQ(names(), std::vector<std::string>{"PV12.ADD"});
        ASSERT_TRUE(DeleteFileA(at("PV12.ADD").c_str()));
    }
}

// Of two whole ones the newest is put in place and the older goes first;
// one with a second name is never taken.
TEST_F(Links, TheNewestOfTwoWholeTemporariesIsRestoredAndTheOlderGoes) {
    put(".PV12.ADD.4242.0.new", "Old Caller\r\nold@example.org\r\nOld\r\n");
    set_age(at(".PV12.ADD.4242.0.new"), 100);
    put(".PV12.ADD.4243.0.new", "Test Caller\r\nnew@example.org\r\nNew\r\n");
    set_age(at(".PV12.ADD.4243.0.new"), 50);
    put("elsewhere", "Other Caller\r\nother@example.org\r\nOther\r\n");
    ASSERT_TRUE(CreateHardLinkA(at(".PV12.ADD.4244.0.new").c_str(), at("elsewhere").c_str(), nullptr));
    HostTextIn in;
    ASSERT_TRUE(in.open_replaced(at("PV12.ADD").c_str(), odd_lines));
    in.close();
    EXPECT_EQ(get("PV12.ADD"), "Test Caller\r\nnew@example.org\r\nNew\r\n");
    EXPECT_EQ(names(), (std::vector<std::string>{".PV12.ADD.4244.0.new", "PV12.ADD", "elsewhere"}));
}

}  // namespace
