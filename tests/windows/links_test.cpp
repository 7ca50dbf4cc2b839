// Files the door must never reach through a link on Windows: a message
// file or lock file opened with HOST_NOLINK is refused when it has a second
// name (a hard link) and taken when it is a plain file; and a book whose
// rename was cut in two comes back from its whole temporary.
#include <windows.h>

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

}  // namespace
