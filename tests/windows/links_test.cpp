// Files the door must never reach through a link on Windows: a message
// file or lock file opened with HOST_NOLINK is refused when it has a second
// name (a hard link) and taken when it is a plain file; and a book whose
// rename was cut in two comes back from its whole temporary.
#include <windows.h>

#include "tests/windows/win_kit.h"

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

// Sets a file's last write time `seconds` back from now.
void age(const std::string& path, int seconds) {
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= static_cast<ULONGLONG>(seconds) * 10000000ull;
    FILETIME then{t.LowPart, t.HighPart};
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &then));
    CloseHandle(h);
}

// Of two whole ones the newest is put in place and the older goes first;
// one with a second name is never taken.
TEST_F(Links, TheNewestOfTwoWholeTemporariesIsRestoredAndTheOlderGoes) {
    put(".PV12.ADD.4242.0.new", "Old Caller\r\nold@example.org\r\nOld\r\n");
    age(at(".PV12.ADD.4242.0.new"), 100);
    put(".PV12.ADD.4243.0.new", "Test Caller\r\nnew@example.org\r\nNew\r\n");
    age(at(".PV12.ADD.4243.0.new"), 50);
    put("elsewhere", "Other Caller\r\nother@example.org\r\nOther\r\n");
    ASSERT_TRUE(CreateHardLinkA(at(".PV12.ADD.4244.0.new").c_str(), at("elsewhere").c_str(), nullptr));
    HostTextIn in;
    ASSERT_TRUE(in.open_replaced(at("PV12.ADD").c_str(), odd_lines));
    in.close();
    EXPECT_EQ(get("PV12.ADD"), "Test Caller\r\nnew@example.org\r\nNew\r\n");
    EXPECT_EQ(names(), (std::vector<std::string>{".PV12.ADD.4244.0.new", "PV12.ADD", "elsewhere"}));
}

}  // namespace
