// NODE.DAB record locks on Windows: LockFileEx locks that the door can
// take again through the same handle (as with the POSIX locks it was
// written against), that no other handle can take, and that make a plain
// read of the record through another handle fail.  The door counts such
// a read as a failed attempt and tries again.
#include <windows.h>

#include <cstring>
#include <vector>

#include "book/book_lock.h"
#include "mylibs/nodeio.h"
#include "tests/support/door_terminal.h"
#include "tests/windows/win_fixture.h"

namespace {

constexpr long kRecord = 15;

class RecordLocks : public WinDirTest {
protected:
    int mine = -1, other = -1;
    void SetUp() override {
        std::string records;
        for (char c = 'a'; c < 'e'; c++) records += std::string(kRecord, c);
        put("NODE.DAB", records);
        mine = host_open(at("NODE.DAB").c_str(), HOST_RDWR, HOST_DENY_NONE);
        other = host_open(at("NODE.DAB").c_str(), HOST_RDWR, HOST_DENY_NONE);
        ASSERT_GE(mine, 0);
        ASSERT_GE(other, 0);
    }
    void TearDown() override {
        host_close(mine);
        if (other >= 0) host_close(other);
    }
    long read_record(int h, int n, char* buf) {
        if (host_seek(h, (n - 1) * kRecord, 0) != (n - 1) * kRecord) return -1;
        return host_read(h, buf, kRecord);
    }
};

TEST_F(RecordLocks, HolderReadsAndWritesOthersAreShutOut) {
    ASSERT_EQ(host_lock(mine, kRecord, kRecord), 0);
    EXPECT_EQ(host_lock(mine, kRecord, kRecord), 0) << "taken again through the same handle";
    EXPECT_EQ(host_lock(other, kRecord, kRecord), -1);
    EXPECT_EQ(host_locked_elsewhere(other, kRecord, kRecord), 1);
    EXPECT_EQ(host_locked_elsewhere(mine, kRecord, kRecord), 0);
    // (Windows also refuses a plain read of the record through the other
    // handle; Wine does not, which is why the door asks first.)
    char buf[kRecord];
    EXPECT_EQ(read_record(other, 3, buf), kRecord) << "the next record is free";
    EXPECT_EQ(std::string(buf, kRecord), std::string(kRecord, 'c'));
    EXPECT_EQ(read_record(mine, 2, buf), kRecord);
    ASSERT_EQ(host_seek(mine, kRecord, 0), kRecord);
    EXPECT_EQ(host_write(mine, "BBBBBBBBBBBBBBB", kRecord), kRecord);

    EXPECT_EQ(host_unlock(mine, kRecord, kRecord), 0);
    EXPECT_EQ(host_unlock(mine, kRecord, kRecord), 0) << "nothing held: nothing to let go";
    EXPECT_EQ(host_locked_elsewhere(other, kRecord, kRecord), 0);
    EXPECT_EQ(read_record(other, 2, buf), kRecord);
    EXPECT_EQ(std::string(buf, kRecord), std::string(kRecord, 'B'));
    EXPECT_EQ(host_lock(other, kRecord, kRecord), 0);
}

TEST_F(RecordLocks, ClosingTheHandleLetsGoOfItsLocks) {
    ASSERT_EQ(host_lock(other, 0, kRecord), 0);
    EXPECT_EQ(host_lock(mine, 0, kRecord), -1);
    host_close(other);
    other = -1;
    EXPECT_EQ(host_lock(mine, 0, kRecord), 0);
}

TEST_F(RecordLocks, BadRangesAndHandlesAreRefused) {
    EXPECT_EQ(host_lock(mine, -1, kRecord), -1);
    EXPECT_EQ(host_lock(mine, 0, 0), -1);
    EXPECT_EQ(host_lock(999, 0, kRecord), -1);
    EXPECT_EQ(host_locked_elsewhere(999, 0, kRecord), -1);
}

// The book lock: one byte per caller in the lock file, past its end.
TEST_F(RecordLocks, BookLockIsPerCallerAndSeesAHolder) {
    InDir in(scratch.path());
    int first = -1, second = -1, other_caller = -1;
    ASSERT_EQ(book_lock_take(12, first), BookLock::Taken);
    EXPECT_EQ(book_lock_take(12, second), BookLock::InUse);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(book_lock_take(13, other_caller), BookLock::Taken);
    host_close(first);
    EXPECT_EQ(book_lock_take(12, second), BookLock::Taken);
    host_close(second);
    host_close(other_caller);
}

// A lock file held open without sharing, or a file system whose locks
// fail, is no holder: the lock is unusable and the visit goes on.
namespace refused {
int lock(void*, unsigned long, long long, long long) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
}
}  // namespace refused

TEST_F(RecordLocks, AnUnusableBookLockIsNoHolder) {
    InDir in(scratch.path());
    int h = -1;
    {
        HANDLE held = CreateFileA(at("PELVANE.LCK").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_EQ(book_lock_take(12, h), BookLock::Unusable) << "held open without sharing";
        EXPECT_EQ(h, -1);
        CloseHandle(held);
    }
    host_sys.LockFileEx = refused::lock;
    EXPECT_EQ(book_lock_take(12, h), BookLock::Unusable) << "locks refused by the file system";
    host_sys = host_sys_real;
    EXPECT_EQ(h, -1);
    ASSERT_EQ(book_lock_take(12, h), BookLock::Taken);
    host_close(h);
}

// The book lock's calls as LockFileEx can answer them: each call gives the
// next scripted answer, ERROR_SUCCESS for a lock granted (it really is
// taken then, so that the unlock that follows a question is real too).
namespace scripted {
std::vector<DWORD> answers;
size_t calls = 0, slept = 0;
int lock(void* h, unsigned long flags, long long off, long long len) {
    if (calls >= answers.size()) {
        ADD_FAILURE() << "lock call " << calls + 1 << " was not expected";
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    DWORD answer = answers[calls++];
    if (answer == ERROR_SUCCESS) return host_sys_real.LockFileEx(h, flags, off, len);
    SetLastError(answer);
    return 0;
}
void sleep(int) { slept++; }
}  // namespace scripted

// A refusal (ERROR_LOCK_VIOLATION) is a holder, or a try again when the
// question finds the holder gone; only another failure makes the lock file
// unusable.  On Windows the question is itself a lock taken and let go.
TEST_F(RecordLocks, ABookLockRefusalIsAHolderOrATryAgain) {
    InDir in(scratch.path());
    const DWORD refused = ERROR_LOCK_VIOLATION, granted = ERROR_SUCCESS;
    std::vector<DWORD> flapping;
    for (int i = 0; i <= BOOK_LOCK_RETRIES; i++) flapping.insert(flapping.end(), {refused, granted});
    const struct {
        const char* what;
        std::vector<DWORD> answers;   // take, question, take, ...
        BookLock result;
        size_t sleeps;
    } cases[] = {
        {"granted", {granted}, BookLock::Taken, 0},
        {"refused, the holder still there", {refused, refused}, BookLock::InUse, 0},
        {"refused, the holder gone when asked, free on the retry", {refused, granted, granted}, BookLock::Taken, 1},
        {"refused, the holder gone, a new holder on the retry", {refused, granted, refused, refused}, BookLock::InUse, 1},
        {"refused, a holder gone every time it is asked", flapping, BookLock::InUse, BOOK_LOCK_RETRIES},
        {"refused, the question fails otherwise", {refused, ERROR_NOT_SUPPORTED}, BookLock::InUse, 0},
        {"locks not supported there", {ERROR_NOT_SUPPORTED}, BookLock::Unusable, 0},
        {"an invalid function (a device without locks)", {ERROR_INVALID_FUNCTION}, BookLock::Unusable, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scripted::answers = c.answers;
        scripted::calls = scripted::slept = 0;
        host_sys.LockFileEx = scripted::lock;
        host_term.sleep_ms = scripted::sleep;
        int h = -2;
        BookLock got = book_lock_take(12, h);
        host_sys = host_sys_real;
        host_term = host_term_real;
        EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.result));
        EXPECT_EQ(h >= 0, c.result == BookLock::Taken);
        EXPECT_EQ(scripted::calls, c.answers.size()) << "lock calls made";
        EXPECT_EQ(scripted::slept, c.sleeps) << "pauses between tries";
        if (h >= 0) host_close(h);
    }
}

// The door's reader: a record held through another handle is a failed
// attempt every time, and after the last one the read is reported failed.
class DoorRecordRead : public DoorTerminalTest {
protected:
    ScratchDir scratch;
    std::string path = win_path(scratch.path()) + "\\NODE.DAB";
    int holder = -1;
    void SetUp() override {
        DoorTerminalTest::SetUp();
        node_reset_state();
        write_bytes(path, std::string(4 * kRecord, '\0'));
        nodefile = host_open(path.c_str(), HOST_RDWR, HOST_DENY_NONE);
        holder = host_open(path.c_str(), HOST_RDWR, HOST_DENY_NONE);
        ASSERT_GE(nodefile, 0);
        ASSERT_GE(holder, 0);
    }
    void TearDown() override {
        host_close(holder);
        host_close(nodefile);
        nodefile = -1;
        DoorTerminalTest::TearDown();
    }
};

TEST_F(DoorRecordRead, RecordHeldElsewhereFailsEveryAttemptWithOrWithoutLocking) {
    ASSERT_EQ(host_lock(holder, kRecord, kRecord), 0);
    for (bool lock : {false, true}) {
        SCOPED_TRACE(lock ? "locking read" : "plain read");
        node_reset_state();
        NodeRecord r{};
        EXPECT_FALSE(node_read(2, &r, lock));
        EXPECT_EQ(node_access_stats.failed_attempts, static_cast<unsigned long>(kNodeAttempts));
        EXPECT_EQ(node_access_stats.failures, 1u);
        NodeRecord free_one{};
        EXPECT_TRUE(node_read(3, &free_one, lock));
        if (lock) putnodedat(3, &free_one);
    }
    EXPECT_NE(term.out.find("Error unlocking and reading NODE.DAB"), std::string::npos);
}

int letting_go = -1;
void let_go_while_waiting(int) { host_unlock(letting_go, kRecord, kRecord); }

TEST_F(DoorRecordRead, RecordLetGoBetweenAttemptsIsReadOnTheRetry) {
    ASSERT_EQ(host_lock(holder, kRecord, kRecord), 0);
    // The holder lets go while the door pauses after its quick attempts.
    letting_go = holder;
    host_term.sleep_ms = let_go_while_waiting;
    NodeRecord r{};
    EXPECT_TRUE(node_read(2, &r, true));
    EXPECT_EQ(node_access_stats.failed_attempts, static_cast<unsigned long>(kNodeQuickAttempts));
    EXPECT_EQ(node_access_stats.failures, 0u);
    putnodedat(2, &r);
}

}  // namespace
