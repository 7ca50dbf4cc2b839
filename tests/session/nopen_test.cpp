// The shared-file opener against a real second process that holds a
// conflicting sharing lock and lets go of it after a given number of our
// attempts.  Attempts are counted at the lock call, so the release is tied
// to the attempt number, not to time; the fake clock makes the waits free.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/session/session_fixture.h"

namespace {

// A process holding flock(op) on a file until asked to release it.
class LockHolder {
public:
    // Forks a child that takes the lock and then answers 'r', or 'e' if it could not. The
    // constructor blocks on that answer, so once it returns with ready() true the lock is held.
    LockHolder(const std::string& path, int op) {
        int cmd[2], ack[2];
        if (pipe(cmd) != 0 || pipe(ack) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            // If the child kept its own copy of the write end, its read loop would never see end
            // of input and the destructor would wait forever.
            close(cmd[1]);
            close(ack[0]);
            // Opened after the fork, so the lock belongs to the child's own open file and
            // conflicts with those of the parent.
            int fd = open(path.c_str(), O_RDWR);
            char c = (fd >= 0 && flock(fd, op) == 0) ? 'r' : 'e';
            if (write(ack[1], &c, 1) != 1) _exit(1);
            while (read(cmd[0], &c, 1) == 1) {
                // The unlock comes before the acknowledgement, so release() returns only when the
                // lock is free.
                flock(fd, LOCK_UN);
                if (write(ack[1], "u", 1) != 1) _exit(1);
            }
            // _exit skips the exit handlers and buffered output inherited from the test process.
            _exit(0);
        }
        close(cmd[0]);
        // With the parent's copy closed, a child that dies early gives end of file here instead of
        // a read that blocks.
        close(ack[1]);
        cmd_ = cmd[1];
        ack_ = ack[0];
        char c = 0;
        ready_ = read(ack_, &c, 1) == 1 && c == 'r';
    }
    ~LockHolder() {
        // Closing the command pipe ends the child's loop, so it must come before waitpid. The
        // child's exit also drops a lock it still holds.
        close(cmd_);
        close(ack_);
        int st;
        waitpid(pid_, &st, 0);
    }
    bool ready() const { return ready_; }
    void release() {
        char c = 0;
        if (write(cmd_, "u", 1) != 1 || read(ack_, &c, 1) != 1) std::abort();
    }

private:
    pid_t pid_ = -1;
    int cmd_ = -1, ack_ = -1;
    bool ready_ = false;
};

int attempts = 0;
int release_at = 0;
LockHolder* holder = nullptr;

int counting_flock(int fd, int op) {
    // Unlock calls pass through uncounted. The holder lets go before the call is forwarded, so
    // attempt number release_at is itself the one that succeeds. A release_at of 0 never matches,
    // as attempts is at least 1 by then.
    if (!(op & LOCK_UN)) {
        attempts++;
        if (attempts == release_at && holder) holder->release();
    }
    return host_sys_real.flock(fd, op);
}

}  // namespace

class Nopen : public SessionTest {
protected:
    std::string path;
    HostSys saved;
    void SetUp() override {
        SessionTest::SetUp();
        path = tree->data_dir() + "shared.dat";
        bbsfix::BbsTree::write_file(path, "shared");
        // Saved after the base SetUp and before the swap, so TearDown puts back what the base
        // class had installed.
        saved = host_sys;
        host_sys.flock = counting_flock;
        attempts = 0;
        release_at = 0;
    }
    void TearDown() override {
        host_sys = saved;
        holder = nullptr;
        SessionTest::TearDown();
    }
    // One wait is 55 ms on the fake clock, so the total slept converts to a number of waits.
    int waits() const { return static_cast<int>(term.slept_ms / 55); }
};

// The first 11 attempts follow each other without a wait and each later one costs one wait, so
// waits = attempts - 11: 12 gives 1, 51 gives 40. Success on attempt 26 is silent; from 27 on it
// reports the count of refused attempts, 26. After 51 refusals nopen gives up.
TEST_F(Nopen, RetryScheduleAndMessages) {
    struct Case {
        int release_at;   // 0: never
        int attempts;
        int waits;
        bool collision;
    };
    const Case cases[] = {
        {1, 1, 0, false},  {11, 11, 0, false}, {12, 12, 1, false}, {26, 26, 15, false},
        {27, 27, 16, true}, {51, 51, 40, true}, {0, 51, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release_at);
        LockHolder h(path, LOCK_EX);
        ASSERT_TRUE(h.ready());
        holder = &h;
        attempts = 0;
        release_at = c.release_at;
        term.slept_ms = 0;
        term.take_output();
        int handle = nopen(path.c_str(), HOST_RDONLY);
        // Cleared while h is still alive, so the global pointer never outlives the holder of this
        // case.
        holder = nullptr;
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(waits(), c.waits);
        std::string expect;
        if (c.collision)
            expect = "\r\nNOPEN COLLISION - File: " + path + " Count: " + std::to_string(c.attempts - 1) + "\r\n";
        if (c.release_at == 0) expect = "\a\r\nNOPEN: ACCESS DENIED\r\n\a";
        EXPECT_EQ(term.take_output(), expect);
        if (c.release_at == 0) {
            EXPECT_EQ(handle, -1);
        } else {
            ASSERT_GE(handle, 0);
            char buf[6];
            EXPECT_EQ(host_read(handle, buf, 6), 6);
            host_close(handle);
        }
    }
}

// Plain reading asks for a shared lock and writing for an exclusive one, so two readers coexist
// and a writer beside a reader is refused.
TEST_F(Nopen, SharingModeFollowsTheAccess) {
    struct Case {
        const char* name;
        int holder_op;
        int access;
        bool denied;
    };
    const Case cases[] = {
        {"reader beside a reader", LOCK_SH, HOST_RDONLY, false},
        {"writer beside a reader", LOCK_SH, HOST_RDWR, true},
        {"appender beside a reader", LOCK_SH, HOST_WRONLY | HOST_CREAT | HOST_APPEND, true},
        {"reader beside an exclusive holder", LOCK_EX, HOST_RDONLY, true},
        {"deny-none beside an exclusive holder", LOCK_EX, HOST_RDWR | NOPEN_DENYNONE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockHolder h(path, c.holder_op);
        ASSERT_TRUE(h.ready());
        holder = &h;
        attempts = 0;
        release_at = 2;   // a refused first attempt succeeds on the second
        int handle = nopen(path.c_str(), c.access);
        holder = nullptr;
        ASSERT_GE(handle, 0);
        host_close(handle);
        // Deny-none takes no lock at all.
        int expected = (c.access & NOPEN_DENYNONE) ? 0 : c.denied ? 2 : 1;
        EXPECT_EQ(attempts, expected);
        EXPECT_EQ(term.take_output(), "");
    }
}

// Only a refused lock is worth retrying. A file that does not exist fails at the open, so there is
// neither a wait nor a message. With HOST_CREAT the absent file is made instead.
TEST_F(Nopen, OtherFailuresEndAtOnceWithoutMessage) {
    term.take_output();
    EXPECT_EQ(nopen((tree->data_dir() + "missing.dat").c_str(), HOST_RDONLY), -1);
    EXPECT_EQ(term.slept_ms, 0);
    EXPECT_EQ(term.take_output(), "");

    std::string created = tree->data_dir() + "msgs/n009.msg";
    int h = nopen(created.c_str(), HOST_WRONLY | HOST_CREAT | HOST_APPEND);
    ASSERT_GE(h, 0);
    EXPECT_EQ(host_write(h, "hi", 2), 2);
    host_close(h);
    EXPECT_EQ(bbsfix::BbsTree::read_file(created), "hi");
}
