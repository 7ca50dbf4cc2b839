// Messages while the file server fails under the door: a send counts as
// done only once the message is durable in the file and its node is
// flagged, and a reader whose take fails leaves the messages flagged.  The
// failures come from the host's system-call table: every call after a
// chosen one fails as a file server that went away makes it fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mylibs/msgfiles.h"
#include "tests/support/node_session.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Where the server goes away.
enum class Gone {
    never,
    after_sync,        // once a message file was synced: everything fails
    record_writes,     // only writes of a node record (15 bytes) fail
    record_locks,      // only the record locks fail
    message_sync,      // only the message file's sync fails
    message_file,      // from the first call naming a message file on
};

Gone gone = Gone::never;
bool down = false;   // the server is away now

ssize_t fail_with(int error) {
    errno = error;
    return -1;
}

bool names_message_file(const char* path) { return strstr(path, ".MSG") || strstr(path, ".msg"); }

int x_open(const char* path, int flags, mode_t mode) {
    if (gone == Gone::message_file && names_message_file(path)) down = true;
    if (down) return static_cast<int>(fail_with(ENOTCONN));
    return ::open(path, flags, mode);
}
int x_stat(const char* path, struct stat* st) {
    if (gone == Gone::message_file && names_message_file(path)) down = true;
    return down ? static_cast<int>(fail_with(ENOTCONN)) : ::stat(path, st);
}
int x_lstat(const char* path, struct stat* st) {
    if (gone == Gone::message_file && names_message_file(path)) down = true;
    return down ? static_cast<int>(fail_with(ENOTCONN)) : ::lstat(path, st);
}
ssize_t x_read(int fd, void* buf, size_t n) { return down ? fail_with(ENOTCONN) : ::read(fd, buf, n); }
ssize_t x_write(int fd, const void* buf, size_t n) {
    if (down || (gone == Gone::record_writes && n == NODE_RECORD_SIZE)) return fail_with(EIO);
    return ::write(fd, buf, n);
}
off_t x_lseek(int fd, off_t off, int whence) { return down ? fail_with(ENOTCONN) : ::lseek(fd, off, whence); }
int x_fsync(int fd) {
    if (down || gone == Gone::message_sync) return static_cast<int>(fail_with(EIO));
    int r = ::fsync(fd);
    if (gone == Gone::after_sync) down = true;
    return r;
}
int x_ftruncate(int fd, off_t len) { return down ? static_cast<int>(fail_with(ENOTCONN)) : ::ftruncate(fd, len); }
int x_fstat(int fd, struct stat* st) { return down ? static_cast<int>(fail_with(ENOTCONN)) : ::fstat(fd, st); }
int x_flock(int fd, int op) { return down ? static_cast<int>(fail_with(ENOTCONN)) : ::flock(fd, op); }
int x_fcntl_lock(int fd, int cmd, struct flock* fl) {
    if (down || gone == Gone::record_locks) return static_cast<int>(fail_with(ENOTCONN));
    return ::fcntl(fd, cmd, fl);
}

class MessageOutage : public NodeSessionTest {
public:
    void SetUp() override {
        NodeSessionTest::SetUp();
        saved_ = host_sys;
    }
    void TearDown() override {
        back();
        NodeSessionTest::TearDown();
    }
    void fail(Gone g) {
        gone = g;
        down = false;
        host_sys.open = x_open;
        host_sys.stat = x_stat;
        host_sys.lstat = x_lstat;
        host_sys.read = x_read;
        host_sys.write = x_write;
        host_sys.lseek = x_lseek;
        host_sys.fsync = x_fsync;
        host_sys.ftruncate = x_ftruncate;
        host_sys.fstat = x_fstat;
        host_sys.flock = x_flock;
        host_sys.fcntl_lock = x_fcntl_lock;
    }
    void back() {
        host_sys = saved_;
        gone = Gone::never;
        down = false;
    }

private:
    HostSys saved_{};
};

// The sender is told of every send that is not whole: one whose message
// did not reach the disk (nothing stays, nothing is flagged) and one whose
// node could not be flagged (the message stays, for the node's next look).
TEST_F(MessageOutage, ASendIsDoneOnlyWhenDurableAndFlagged) {
    struct Case {
        Gone gone;
        const char* report;   // %s: the file
        bool message_kept;
    } cases[] = {
        {Gone::never, "", true},
        {Gone::message_sync, "Error writing 4 bytes to %s\r\n", false},
        {Gone::after_sync, "Couldn't flag node 3 for the message in %s\r\n", true},
        {Gone::record_writes, "Couldn't flag node 3 for the message in %s\r\n", true},
        {Gone::record_locks, "Couldn't flag node 3 for the message in %s\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.gone));
        use(3, 3);
        const std::string path = tree->node_msg_path(3);
        bbsfix::BbsTree::write_file(path, "");
        fail(c.gone);
        CaptureStdout();
        putnmsg(3, "m1\r\n");
        std::string report = GetCapturedStdout();
        back();
        char want[512];
        snprintf(want, sizeof want, c.report, path.c_str());
        EXPECT_EQ(report, want);
        EXPECT_EQ(node_msgs(3), c.message_kept ? "m1\r\n" : "");
        bool reported_sent = report.empty();
        EXPECT_EQ(flags_of(3) == NF_NODE_MSG, reported_sent) << "a send reported done is flagged";
        out();   // the record reports the caller saw
    }
}

// A reader whose flag went down while its take failed would leave the
// messages in the file unflagged, shown by nobody until another message
// came: the flag stays up until the messages are taken.
TEST_F(MessageOutage, AFailedTakeLeavesTheMessagesFlagged) {
    struct Case {
        Gone gone;
        const char* report;   // on standard output; %s: the file
    } cases[] = {
        {Gone::message_file, ""},   // looked up as missing: nothing to say
        {Gone::record_writes, ""},  // the flag cannot go down: shown all the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.gone));
        use(2, 2, 0, NF_NODE_MSG);
        const std::string path = tree->node_msg_path(2);
        bbsfix::BbsTree::write_file(path, "m1\r\n");
        fail(c.gone);
        CaptureStdout();
        getnmsg();
        std::string report = GetCapturedStdout();
        back();
        std::string shown = out();
        EXPECT_EQ(flags_of(2) & NF_NODE_MSG, NF_NODE_MSG);
        if (shown.find("m1") == std::string::npos) {
            EXPECT_EQ(node_msgs(2), "m1\r\n");
            getnmsg();   // the server is back
            EXPECT_EQ(out(), "m1\r\n");
            EXPECT_EQ(flags_of(2), 0);
        }
        EXPECT_EQ(node_msgs(2), "");
    }
}

// A message a sender could not flag is found by the node's next visit.
TEST_F(MessageOutage, AnUnflaggedMessageIsShownAtTheNodesNextVisit) {
    use(2, 2, 0, 0);
    fail(Gone::record_writes);
    CaptureStdout();
    putnmsg(2, "while the server was away\r\n");
    EXPECT_NE(GetCapturedStdout().find("Couldn't flag node 2"), std::string::npos);
    back();
    out();
    EXPECT_EQ(flags_of(2), 0);
    messages_visit_reset();   // the node's next visit
    nodesync();
    EXPECT_EQ(out(), "while the server was away\r\n");
    EXPECT_EQ(node_msgs(2), "");
}

}  // namespace
