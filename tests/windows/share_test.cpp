// Sharing modes on Windows: opens that conflict are refused as "access
// denied" (told apart from every other failure), a refused open destroys
// nothing, and only regular files are ever opened.
#include <windows.h>

#include "tests/windows/win_fixture.h"

namespace {

using Share = WinDirTest;

// An access together with what it lets others do meanwhile; the name serves the failure trace.
struct Opener {
    int access;
    HostShare share;
    const char* name;
};
const Opener kRead{HOST_RDONLY, HOST_DENY_WRITE, "read, deny write"};
const Opener kReadShared{HOST_RDONLY, HOST_DENY_NONE, "read, deny none"};
const Opener kUpdate{HOST_RDWR, HOST_DENY_NONE, "update, deny none"};
const Opener kWrite{HOST_RDWR, HOST_DENY_ALL, "write, deny all"};

// The conflict is checked both ways: what the second wants against what the first allows, and what
// the first already has against what the second allows. So an update that denies nothing still
// blocks a later "read, deny write", because the first handle can write.
TEST_F(Share, SecondOpenIsRefusedExactlyWhenTheModesConflict) {
    const struct {
        Opener first, second;
        bool refused;
    } cases[] = {
        {kRead, kRead, false},          {kRead, kReadShared, false},   {kRead, kUpdate, true},
        {kRead, kWrite, true},          {kUpdate, kUpdate, false},     {kUpdate, kReadShared, false},
        {kUpdate, kRead, true},         {kWrite, kReadShared, true},   {kWrite, kRead, true},
        {kReadShared, kWrite, true},    {kReadShared, kRead, false},
    };
    // None of the openers asks for creation, so the file has to exist beforehand.
    put("NODE.DAB", std::string(60, 'n'));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first.name) + " then " + c.second.name);
        int a = host_open(at("NODE.DAB").c_str(), c.first.access, c.first.share);
        ASSERT_GE(a, 0);
        int b = host_open(at("NODE.DAB").c_str(), c.second.access, c.second.share);
        if (c.refused) {
            EXPECT_EQ(b, HOST_ERR_DENIED);
        } else {
            EXPECT_GE(b, 0);
            host_close(b);
        }
        host_close(a);
    }
}

TEST_F(Share, RefusedTruncatingOpenLeavesTheHoldersData) {
    put("0007.MSG", "a message for user 7\r\n");
    int reader = host_open(at("0007.MSG").c_str(), HOST_RDONLY, HOST_DENY_WRITE);
    ASSERT_GE(reader, 0);
    // Truncation must not take place before the sharing check, or a refused writer would already
    // have emptied the message under its reader.
    EXPECT_EQ(host_open(at("0007.MSG").c_str(), HOST_RDWR | HOST_TRUNC, HOST_DENY_ALL), HOST_ERR_DENIED);
    host_close(reader);
    EXPECT_EQ(get("0007.MSG"), "a message for user 7\r\n");
    // The same open succeeds once the reader is gone and does empty the file, which proves that
    // the refusal, not an ignored flag, kept the data above.
    int writer = host_open(at("0007.MSG").c_str(), HOST_RDWR | HOST_TRUNC, HOST_DENY_ALL);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(host_length(writer), 0);
    host_close(writer);
}

TEST_F(Share, OnlyRegularFilesAreOpened) {
    CreateDirectoryA(at("USER").c_str(), nullptr);
    // A folder, and devices that every folder seems to hold.
    const char* names[] = {"USER", "NUL", "CON", "COM1", "nul.txt"};
    for (const char* n : names) {
        SCOPED_TRACE(n);
        EXPECT_EQ(host_open(at(n).c_str(), HOST_RDONLY, HOST_DENY_NONE), HOST_ERR_OTHER);
        // Asking to create must not get round the rule either: text written to NUL would vanish
        // without an error. The result is the general error, not "denied", as nobody is holding
        // the name.
        EXPECT_EQ(host_open(at(n).c_str(), HOST_RDWR | HOST_CREAT, HOST_DENY_ALL), HOST_ERR_OTHER);
    }
    EXPECT_EQ(host_open(at("missing.dat").c_str(), HOST_RDONLY, HOST_DENY_NONE), HOST_ERR_OTHER);
}

TEST_F(Share, NamesAreFoundInAnyCaseAndWithEitherSeparator) {
    put("ADDRESS.DAT", "x");
    // The stored name is upper case; the forms vary the case of the name and the separator before
    // it.
    const std::string forms[] = {at("address.dat"), scratch.path() + "/Address.Dat", dir + "/ADDRESS.DAT"};
    for (const std::string& p : forms) {
        SCOPED_TRACE(p);
        int h = host_open(p.c_str(), HOST_RDONLY, HOST_DENY_WRITE);
        EXPECT_GE(h, 0);
        host_close(h);
    }
}

TEST_F(Share, AppendWritesAtTheEndAndTruncateKeepsThePosition) {
    put("N003.MSG", "first ");
    int h = host_open(at("N003.MSG").c_str(), HOST_WRONLY | HOST_CREAT | HOST_APPEND, HOST_DENY_ALL);
    ASSERT_GE(h, 0);
    // The position is moved to the start on purpose: append mode must still write at the end, so 6
    // bytes there plus 6 new ones leave the position at 12.
    ASSERT_EQ(host_seek(h, 0, 0), 0);
    EXPECT_EQ(host_write(h, "second", 6), 6);
    EXPECT_EQ(host_seek(h, 0, 1), 12);
    // Cutting to 5 bytes drops "second" and the blank after "first". The position stays at 12, now
    // beyond the end, so a caller who wants to go on from the new end must seek.
    EXPECT_EQ(host_truncate(h, 5), 0);
    EXPECT_EQ(host_seek(h, 0, 1), 12);
    EXPECT_EQ(host_length(h), 5);
    host_close(h);
    EXPECT_EQ(get("N003.MSG"), "first");
}

}  // namespace
