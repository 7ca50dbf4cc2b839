// Sharing modes and record locks between real processes.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/host/host_fixture.h"

using hosttest::Holder;
using hosttest::ScratchDir;

namespace {

// Checks the sharing modes of host_open and the byte-range locks of host_lock against a second
// process, and in one test against a second handle. A Holder child takes its lock first, and its
// constructor returns after the child has reported, so once ok() holds the lock is in place. This
// process then tries its own open or lock, and release() waits for the child's exit before the
// tests expect the file or record to be free. Each test works in its own scratch directory.
struct ShareCase {
    const char* name;
    int held_access;
    HostShare held_share;
    int our_access;
    HostShare our_share;
    bool opens;
};

// Each row gives the other process's open first, then ours, then whether ours succeeds while the
// other is held. HOST_DENY_NONE neither blocks nor is blocked, even against HOST_DENY_ALL; two
// HOST_DENY_WRITE readers coexist, but such a reader and a HOST_DENY_ALL open exclude each other
// in both orders.
const ShareCase kShareCases[] = {
    {"deny_all_vs_deny_all", HOST_RDWR, HOST_DENY_ALL, HOST_RDWR, HOST_DENY_ALL, false},
    {"deny_all_vs_reader", HOST_RDWR, HOST_DENY_ALL, HOST_RDONLY, HOST_DENY_WRITE, false},
    {"appender_vs_deny_all", HOST_WRONLY | HOST_CREAT | HOST_APPEND, HOST_DENY_ALL, HOST_RDWR,
     HOST_DENY_ALL, false},
    {"readers_coexist", HOST_RDONLY, HOST_DENY_WRITE, HOST_RDONLY, HOST_DENY_WRITE, true},
    {"reader_blocks_deny_all_writer", HOST_RDONLY, HOST_DENY_WRITE, HOST_RDWR, HOST_DENY_ALL, false},
    {"deny_none_ignores_deny_all", HOST_RDWR, HOST_DENY_ALL, HOST_RDWR, HOST_DENY_NONE, true},
    {"deny_all_ignores_deny_none", HOST_RDWR, HOST_DENY_NONE, HOST_RDWR, HOST_DENY_ALL, true},
};

class ShareModes : public ::testing::TestWithParam<ShareCase> {};

TEST_P(ShareModes, AgainstAnotherProcess) {
    const ShareCase& c = GetParam();
    ScratchDir dir;
    dir.write("shared.dat", "contents");
    std::string path = dir / "shared.dat";
    // The handle is not kept in a variable, but it stays open in the child until the child exits.
    Holder holder([&] { return host_open(path.c_str(), c.held_access, c.held_share) >= 0; });
    ASSERT_TRUE(holder.ok());
    int h = host_open(path.c_str(), c.our_access, c.our_share);
    if (c.opens) {
        EXPECT_GE(h, 0);
        host_close(h);
    } else {
        EXPECT_EQ(h, HOST_ERR_DENIED);
    }
    holder.release();
    // With the holder gone the same open must succeed in every row, which shows that the refusal
    // came from the lock and not from the path or the access flags.
    h = host_open(path.c_str(), c.our_access, c.our_share);
    EXPECT_GE(h, 0) << "the lock must go with the holder";
    host_close(h);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Host, ShareModes, ::testing::ValuesIn(kShareCases),
                         [](const ::testing::TestParamInfo<ShareCase>& i) { return std::string(i.param.name); });

TEST(SharedOpen, RefusedTruncatingOpenKeepsTheHoldersData) {
    ScratchDir dir;
    dir.write("msg.dat", "a waiting message");
    std::string path = dir / "msg.dat";
    Holder holder([&] { return host_open(path.c_str(), HOST_RDWR, HOST_DENY_ALL) >= 0; });
    ASSERT_TRUE(holder.ok());
    // A plain O_TRUNC empties a file during the open, before a lock could be tried, so the
    // truncation has to come after the sharing check.
    EXPECT_EQ(host_open(path.c_str(), HOST_RDWR | HOST_TRUNC, HOST_DENY_ALL), HOST_ERR_DENIED);
    EXPECT_EQ(dir.read("msg.dat"), "a waiting message");
}

TEST(SharedOpen, FailuresOtherThanSharingAreNotDenied) {
    ScratchDir dir;
    dir.mkdir("folder");
    EXPECT_EQ(host_open((dir / "missing.dat").c_str(), HOST_RDONLY, HOST_DENY_WRITE), HOST_ERR_OTHER);
    // A read-only open() of a directory succeeds on POSIX systems, so host_open has to turn it
    // down itself.
    EXPECT_EQ(host_open((dir / "folder").c_str(), HOST_RDONLY, HOST_DENY_WRITE), HOST_ERR_OTHER);
    EXPECT_EQ(host_open((dir / "nofolder/x.dat").c_str(), HOST_WRONLY | HOST_CREAT, HOST_DENY_ALL),
              HOST_ERR_OTHER);
    EXPECT_EQ(host_open("", HOST_RDONLY, HOST_DENY_NONE), HOST_ERR_OTHER);
}

TEST(SharedOpen, ReadWriteSeekLengthTruncate) {
    ScratchDir dir;
    dir.mkdir("MSGS");
    // Created under the name given, inside the folder found in any case.
    std::string path = dir / "msgs/N003.MSG";
    // The folder is MSGS on disk and msgs in the path: the existing folder is used, while the new
    // file keeps the spelling N003.MSG.
    int h = host_open(path.c_str(), HOST_WRONLY | HOST_CREAT | HOST_APPEND, HOST_DENY_ALL);
    ASSERT_GE(h, 0);
    EXPECT_EQ(host_write(h, "hello ", 6), 6);
    EXPECT_EQ(host_write(h, "world", 5), 5);
    EXPECT_EQ(host_close(h), 0);
    EXPECT_EQ(dir.read("MSGS/N003.MSG"), "hello world");

    // A third spelling, without HOST_CREAT, must reach the same file.
    h = host_open((dir / "Msgs/n003.msg").c_str(), HOST_RDWR, HOST_DENY_ALL);
    ASSERT_GE(h, 0);
    EXPECT_EQ(host_length(h), 11);
    EXPECT_EQ(host_seek(h, 6, SEEK_SET), 6);
    char buf[16] = {0};
    // Sixteen bytes are asked for, but from offset 6 of 11 only 5 remain. The zeroed buffer
    // supplies the terminator for the string comparison, and the next read gives 0 for the end of
    // the file.
    EXPECT_EQ(host_read(h, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(host_read(h, buf, sizeof buf), 0);
    EXPECT_EQ(host_truncate(h, 0), 0);
    EXPECT_EQ(host_length(h), 0);
    EXPECT_EQ(host_close(h), 0);
    EXPECT_EQ(host_close(h), -1) << "a closed handle is gone";
    EXPECT_EQ(host_read(h, buf, 1), -1);
    EXPECT_EQ(host_read(12345, buf, 1), -1);

    h = host_open(path.c_str(), HOST_WRONLY | HOST_TRUNC, HOST_DENY_ALL);
    ASSERT_GE(h, 0);
    host_close(h);
    EXPECT_EQ(dir.read("MSGS/N003.MSG"), "");
    // One entry under its first spelling: the opens in other case made no second file.
    EXPECT_EQ(dir.names("MSGS"), (std::set<std::string>{"N003.MSG"}));
}

// The node file: 15-byte records, several per file.
constexpr long kRec = 15;

// dir must be declared before path, because members are initialized in that order and path is
// built from dir. The file holds four zeroed records, 60 bytes, numbered 0 to 3.
struct NodeFile {
    ScratchDir dir;
    std::string path;
    NodeFile() : path(dir / "node.dab") { dir.write("node.dab", std::string(4 * kRec, '\0')); }
};

TEST(RecordLocks, SeparateRecordsDoNotConflictTheSameRecordDoes) {
    NodeFile nf;
    Holder holder([&] {
        int h = host_open(nf.path.c_str(), HOST_RDWR, HOST_DENY_NONE);
        return h >= 0 && host_lock(h, 1 * kRec, kRec) == 0;
    });
    ASSERT_TRUE(holder.ok());
    int h = host_open(nf.path.c_str(), HOST_RDWR, HOST_DENY_NONE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(host_lock(h, 0, kRec), 0);
    EXPECT_EQ(host_lock(h, 2 * kRec, kRec), 0);
    // The holder has record 1, bytes 15 to 29. Our locks on bytes 0 to 14 and 30 to 44 touch it on
    // both sides without overlapping, while the same record is refused.
    EXPECT_EQ(host_lock(h, 1 * kRec, kRec), -1);
    EXPECT_EQ(host_locked_elsewhere(h, 1 * kRec, kRec), 1);
    EXPECT_EQ(host_locked_elsewhere(h, 0, kRec), 0) << "our own lock is not someone else's";
    EXPECT_EQ(host_locked_elsewhere(h, 3 * kRec, kRec), 0);
    holder.release();
    EXPECT_EQ(host_locked_elsewhere(h, 1 * kRec, kRec), 0);
    EXPECT_EQ(host_lock(h, 1 * kRec, kRec), 0);
    host_close(h);
}

TEST(RecordLocks, HolderClosingAnotherDescriptorKeepsItsLock) {
    NodeFile nf;
    Holder holder([&] {
        int h = host_open(nf.path.c_str(), HOST_RDWR, HOST_DENY_NONE);
        if (h < 0 || host_lock(h, 0, kRec) != 0) return false;
        // A reader of the same file opened and closed elsewhere in the
        // holder: with process locks this close would drop the lock.
        int other = host_open(nf.path.c_str(), HOST_RDONLY, HOST_DENY_NONE);
        return other >= 0 && host_close(other) == 0;
    });
    ASSERT_TRUE(holder.ok());
    int h = host_open(nf.path.c_str(), HOST_RDWR, HOST_DENY_NONE);
    ASSERT_GE(h, 0);
    // The holder reports success after closing its second handle, so these checks see the state
    // after that close.
    EXPECT_EQ(host_locked_elsewhere(h, 0, kRec), 1);
    EXPECT_EQ(host_lock(h, 0, kRec), -1);
    host_close(h);
}

TEST(RecordLocks, UnlockFreesTheRecordForAnotherHandle) {
    NodeFile nf;
    int a = host_open(nf.path.c_str(), HOST_RDWR, HOST_DENY_NONE);
    int b = host_open(nf.path.c_str(), HOST_RDWR, HOST_DENY_NONE);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(host_lock(a, kRec, kRec), 0);
    EXPECT_EQ(host_lock(a, kRec, kRec), 0) << "relocking through the same handle";
    // Both handles belong to this process, so a lock must be owned by the handle; locks owned by
    // the process would let b in here.
    EXPECT_EQ(host_lock(b, kRec, kRec), -1);
    EXPECT_EQ(host_locked_elsewhere(b, kRec, kRec), 1);
    // Bytes 14 and 15 are asked about, and byte 15 is the first one of the locked record.
    EXPECT_EQ(host_locked_elsewhere(b, 14, 2), 1) << "an overlap counts";
    EXPECT_EQ(host_unlock(a, kRec, kRec), 0);
    EXPECT_EQ(host_locked_elsewhere(b, kRec, kRec), 0);
    EXPECT_EQ(host_lock(b, kRec, kRec), 0);
    EXPECT_EQ(host_lock(b, -1, kRec), -1);
    // fcntl takes a length of 0 as "to the end of the file", so an empty range has to be refused
    // rather than passed on.
    EXPECT_EQ(host_lock(b, 0, 0), -1);
    host_close(a);
    host_close(b);
}

}  // namespace
