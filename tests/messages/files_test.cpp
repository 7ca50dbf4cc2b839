// The message readers and the writer: what is shown, what is left in the
// files and in the flags, the size limit, held files and failed writes.
#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

#include "mylibs/msgfiles.h"
#include "tests/support/node_session.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// ---------------------------------------------------------------- user messages

using UserMessageTest = NodeSessionTest;

// A missing file and a zero-length one end the same way: nothing is sent to the caller and the
// flag stays up. The reader takes the flag down after showing text, not merely because it was
// called.
TEST_F(UserMessageTest, EmptyOrMissingFileLeavesTheFlag) {
    use(2, 2, 0, NF_USER_MSG);
    getsmsg(2);  // missing
    EXPECT_EQ(out(), "");
    bbsfix::BbsTree::write_file(tree->user_msg_path(2), "");
    getsmsg(2);
    EXPECT_EQ(out(), "");
    EXPECT_EQ(flags_of(2), NF_USER_MSG);
}

TEST_F(UserMessageTest, ShownOnceThenEmptiedAndFlagCleared) {
    // `before` is what the caller gets ahead of the text: activities 0 and 10 start with a line
    // break, 1 and 11 go straight to the message.
    struct Case {
        uint8_t activity;
        const char* before;
    } cases[] = {{0, "\r\n"}, {10, "\r\n"}, {1, ""}, {11, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "activity " << int(c.activity));
        // The second flag is there to show that one bit is cleared and not the whole word:
        // NF_NO_PAGING must survive the look.
        use(2, 2, c.activity, NF_USER_MSG | NF_NO_PAGING);
        tree->put_user_msg(2, "Your file is ready.\r\n");
        getsmsg(2);
        EXPECT_EQ(out(), std::string(c.before) + "Your file is ready.\r\n");
        EXPECT_TRUE(exists(tree->user_msg_path(2)));
        EXPECT_EQ(user_msgs(2), "") << "the file stays, empty";
        EXPECT_EQ(flags_of(2), NF_NO_PAGING);
        // The file still exists but is empty now, so a second look sends nothing, not even the
        // leading line break of activities 0 and 10.
        getsmsg(2);
        EXPECT_EQ(out(), "");
    }
}

TEST_F(UserMessageTest, AttributeCodesAreInterpreted) {
    use(2, 2, 1, NF_USER_MSG);
    // With ANSI and colour the three codes become ESC[31m, ESC[1m and ESC[0m; without them the
    // codes are swallowed and the bare text is left. The first look empties the file, so it is
    // filled again for the second caller.
    const std::string msg = "\1r\1hHi\1n there\r\n";
    tree->put_user_msg(2, msg);
    caller(UM_ANSI | UM_COLOR);
    getsmsg(2);
    EXPECT_EQ(out(), "\033[31m\033[1mHi\033[0m there\r\n");
    tree->put_user_msg(2, msg);
    caller(0);
    getsmsg(2);
    EXPECT_EQ(out(), "Hi there\r\n");
}

TEST_F(UserMessageTest, NulBytesAndALoneCtrlAAtTheEnd) {
    use(2, 2, 1, NF_USER_MSG);
    const char raw[] = "first\0\0second\r\n\0third\1";
    // The explicit length keeps the embedded NULs; built from the pointer alone, the string would
    // stop after "first". The subtraction drops the literal's own terminator, so the lone \1
    // really is the last byte. The reader skips the NULs and swallows that unfinished code.
    tree->put_user_msg(2, std::string(raw, sizeof raw - 1));
    getsmsg(2);
    EXPECT_EQ(out(), "firstsecond\r\nthird");
    EXPECT_EQ(user_msgs(2), "");
}

// The 32,767 bytes of the BBS's own readers are no limit here: a file of
// up to one look is taken whole (longer ones: see long_files_test).
TEST_F(UserMessageTest, FilesBeyondTheOldLimitAreTakenWhole) {
    // 32767 is the old limit itself, 32768 the first size beyond it, and 40000 lies well past it
    // but still within one look.
    for (size_t size : {32767u, 32768u, 40000u}) {
        SCOPED_TRACE(size);
        use(2, 2, 1, NF_USER_MSG);
        std::string big(size, 'x');
        bbsfix::BbsTree::write_file(tree->user_msg_path(2), big);
        getsmsg(2);
        EXPECT_EQ(out(), big);
        EXPECT_EQ(user_msgs(2), "");
        EXPECT_EQ(flags_of(2), 0);
    }
}

TEST_F(UserMessageTest, ShortReadLeavesFileAndFlag) {
    use(2, 2, 1, NF_USER_MSG);
    tree->put_user_msg(2, "0123456789");
    HostSys saved = host_sys;
    host_sys.read = [](int fd, void* buf, size_t n) -> ssize_t {
        // Only a read asking for exactly kMsgShowMax bytes is cut short; other reads go through to
        // the system. This relies on the reader requesting a full look whatever the file's length:
        // if that request size changes, the stub no longer triggers and the message is simply
        // shown.
        if (n == kMsgShowMax) return 0;  // the file seems to end at once
        return ::read(fd, buf, n);
    };
    getsmsg(2);
    host_sys = saved;
    // The 10 is the length of the file's text, not the size of the request that failed.
    EXPECT_EQ(out(), "\aError reading 10 bytes from " + tree->user_msg_path(2) + "\r\n");
    EXPECT_EQ(user_msgs(2), "0123456789");
    EXPECT_EQ(flags_of(2), NF_USER_MSG);
}

TEST_F(UserMessageTest, FileHeldByAnotherOpen) {
    use(2, 2, 1, NF_USER_MSG);
    tree->put_user_msg(2, "waiting\r\n");
    std::string shown;
    {
        // The braces set how long the file is held: `other` goes at their end, so the checks below
        // and the second look find the file free.
        HeldElsewhere other(tree->user_msg_path(2), HOST_RDWR, HOST_DENY_ALL);
        ASSERT_TRUE(other.held());
        getsmsg(2);
        shown = out();
    }
    // Searched for instead of compared whole, so other output around the error line does not
    // matter; the next check makes sure that none of the message got out.
    EXPECT_NE(shown.find("\aError opening " + tree->user_msg_path(2) + " for read/write access\r\n"), std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("waiting"), std::string::npos);
    EXPECT_EQ(user_msgs(2), "waiting\r\n");
    EXPECT_EQ(flags_of(2), NF_USER_MSG);
    getsmsg(2);
    EXPECT_EQ(out(), "waiting\r\n");
}

// The flag is cleared before the file is let go: a writer that appends the
// moment the file is free finds the flag already down and raises it again.
NodeSessionTest* closing_test = nullptr;
// One entry for each close made through host_sys, taken just before the descriptor goes. A plain
// function pointer cannot carry the fixture, hence the global pointer beside it. flags_of must not
// itself close through host_sys.close, or record_close would call itself without end.
std::vector<uint16_t> flags_at_close;
int record_close(int fd) {
    flags_at_close.push_back(closing_test->flags_of(2));
    return ::close(fd);
}

TEST_F(UserMessageTest, FlagClearedWhileTheFileIsStillHeld) {
    use(2, 2, 1, NF_USER_MSG);
    tree->put_user_msg(2, "m1\r\n");
    closing_test = this;
    flags_at_close.clear();
    HostSys saved = host_sys;
    host_sys.close = record_close;
    getsmsg(2);
    host_sys = saved;
    ASSERT_FALSE(flags_at_close.empty());
    // Earlier closes may still have seen the flag up, so only the last entry counts; it stands for
    // the message file, which is expected to be closed last.
    EXPECT_EQ(flags_at_close.back() & NF_USER_MSG, 0) << "cleared before the message file was closed";
    EXPECT_EQ(out(), "m1\r\n");
}

// Two separate conditions make the reader return early: `aborted` being set, and an empty
// data_dir. Each is undone before the checks, and neither look may touch the file or the flag.
TEST_F(UserMessageTest, NothingWhileOutputIsStoppedOrBeforeTheSession) {
    use(2, 2, 1, NF_USER_MSG);
    tree->put_user_msg(2, "later\r\n");
    aborted = 1;
    getsmsg(2);
    aborted = 0;
    char saved[128];
    copy_field(saved, data_dir);
    data_dir[0] = '\0';
    getsmsg(2);
    copy_field(data_dir, saved);
    EXPECT_EQ(out(), "");
    EXPECT_EQ(user_msgs(2), "later\r\n");
    EXPECT_EQ(flags_of(2), NF_USER_MSG);
}

// ---------------------------------------------------------------- node messages

using NodeMessageTest = NodeSessionTest;

// Unlike the user message reader, this one drops its flag even when there is no file. The user
// message flag is set as well to show that it is left alone.
TEST_F(NodeMessageTest, MissingFileClearsTheFlag) {
    use(2, 2, 0, NF_NODE_MSG | NF_USER_MSG);
    CaptureStdout();
    getnmsg();
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(out(), "");
    EXPECT_EQ(flags_of(2), NF_USER_MSG);
}

TEST_F(NodeMessageTest, AllWaitingMessagesShownInOrder) {
    use(2, 2, 0, NF_NODE_MSG);
    tree->put_node_msg(2, "\1hone\1n\r\n");
    tree->put_node_msg(2, "two\r\n");
    getnmsg();
    EXPECT_EQ(out(), "one\r\ntwo\r\n");
    EXPECT_EQ(node_msgs(2), "");
    EXPECT_EQ(flags_of(2), 0);
}

TEST_F(NodeMessageTest, FailuresReportedOnStandardOutput) {
    use(2, 2, 0, NF_NODE_MSG);
    const std::string path = tree->node_msg_path(2);
    bbsfix::BbsTree::write_file(path, "0123456789");
    HostSys saved = host_sys;
    host_sys.read = [](int fd, void* buf, size_t n) -> ssize_t {
        if (n == kMsgShowMax) return 0;  // the file seems to end at once
        return ::read(fd, buf, n);
    };
    CaptureStdout();
    getnmsg();
    host_sys = saved;
    EXPECT_EQ(GetCapturedStdout(), "Couldn't read 10 bytes from " + path + "\r\n");
    EXPECT_EQ(out(), "");
    EXPECT_EQ(node_msgs(2), "0123456789");
    EXPECT_EQ(flags_of(2), NF_NODE_MSG) << "a failed take leaves the messages flagged";

    bbsfix::BbsTree::write_file(path, "held\r\n");
    {
        HeldElsewhere other(path, HOST_RDONLY, HOST_DENY_WRITE);  // a reader elsewhere
        ASSERT_TRUE(other.held());
        CaptureStdout();
        getnmsg();
        EXPECT_EQ(GetCapturedStdout(), "Couldn't open " + path + " for read/write\r\n");
    }
    EXPECT_EQ(out().find("held"), std::string::npos);
    EXPECT_EQ(node_msgs(2), "held\r\n");
}

TEST_F(NodeMessageTest, FoundInAnUpperCaseTree) {
    bbsfix::TreeOptions o = node_tree_options();
    o.upper_case = true;
    // The fixture has already built its default tree, so that one is taken down by hand before the
    // upper-case one replaces it.
    TearDown();
    SetUpTree(o);
    use(2, 2, 0, NF_NODE_MSG);
    // Without this check the test could pass on a lower-case tree and prove nothing about finding
    // N002.MSG.
    ASSERT_NE(tree->node_msg_path(2).find("MSGS/N002.MSG"), std::string::npos);
    tree->put_node_msg(2, "upper\r\n");
    getnmsg();
    EXPECT_EQ(out(), "upper\r\n");
    EXPECT_EQ(node_msgs(2), "");
}

// ---------------------------------------------------------------- putnmsg

using PutMessageTest = NodeSessionTest;

TEST_F(PutMessageTest, AppendsAndFlagsNodesInUse) {
    // The text is appended whatever the status; the flag is raised for ST_IN_USE and ST_QUIET, and
    // not for ST_IDLE or 5. Flags already set are kept, and raising one that is up changes
    // nothing.
    struct Case {
        uint8_t status;
        uint16_t flags_before, flags_after;
    } cases[] = {
        {ST_IN_USE, 0, NF_NODE_MSG},
        {ST_QUIET, NF_NO_PAGING, NF_NO_PAGING | NF_NODE_MSG},
        {ST_IN_USE, NF_NODE_MSG, NF_NODE_MSG},
        {ST_IDLE, 0, 0},
        {5, 0, 0},
    };
    int n = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << int(c.status) << " flags " << c.flags_before);
        use(n, 3, 0, c.flags_before, c.status);
        CaptureStdout();
        putnmsg(n, "\1hfirst\r\n");
        putnmsg(n, "second\r\n");
        EXPECT_EQ(GetCapturedStdout(), "");
        EXPECT_EQ(node_msgs(n), "\1hfirst\r\nsecond\r\n");
        EXPECT_EQ(flags_of(n), c.flags_after);
        // Node 3 serves every case, so its file is emptied here; otherwise the next case would
        // find these two messages ahead of its own.
        bbsfix::BbsTree::write_file(tree->node_msg_path(n), "");
    }
    EXPECT_EQ(out(), "");
}

TEST_F(PutMessageTest, NewFileGetsALowerCaseName) {
    bbsfix::TreeOptions o = node_tree_options();
    o.upper_case = true;
    TearDown();
    SetUpTree(o);
    use(4, 4);
    putnmsg(4, "hi\r\n");
    // Even where the rest of the tree is upper case, a file that putnmsg has to create is named in
    // lower case.
    EXPECT_EQ(file(tree->msgs_dir() + "n004.msg"), "hi\r\n");
    EXPECT_FALSE(exists(tree->msgs_dir() + "N004.MSG"));
    // An existing file is appended to whatever its case.
    bbsfix::BbsTree::write_file(tree->msgs_dir() + "N005.MSG", "old\r\n");
    putnmsg(5, "new\r\n");
    EXPECT_EQ(file(tree->msgs_dir() + "N005.MSG"), "old\r\nnew\r\n");
    EXPECT_FALSE(exists(tree->msgs_dir() + "n005.msg"));
}

// Writes half of what it is asked to write, then the disk is full.
ssize_t half_then_full(int fd, const void* buf, size_t n) {
    // Remembers between calls which half of the act is due: a write of 10 bytes puts down 5, and
    // the next call fails with ENOSPC and resets it for another round. A one-byte write cannot be
    // halved and fails at once.
    static bool wrote_half = false;
    if (!wrote_half && n > 1) {
        wrote_half = true;
        return ::write(fd, buf, n / 2);
    }
    wrote_half = false;
    errno = ENOSPC;
    return -1;
}

TEST_F(PutMessageTest, FailedWriteLeavesNoHalfMessageAndNoFlag) {
    use(3, 3);
    const std::string path = tree->node_msg_path(3);
    // The earlier message shows how far the undoing goes: five bytes of the new text reach the
    // file before the failure, and exactly those must be taken off again, not the whole contents.
    bbsfix::BbsTree::write_file(path, "earlier\r\n");
    HostSys saved = host_sys;
    host_sys.write = half_then_full;
    CaptureStdout();
    putnmsg(3, "0123456789");
    std::string report = GetCapturedStdout();
    host_sys = saved;
    EXPECT_EQ(report, "Error writing 10 bytes to " + path + "\r\n");
    EXPECT_EQ(node_msgs(3), "earlier\r\n");
    EXPECT_EQ(flags_of(3), 0);
}

TEST_F(PutMessageTest, HeldFileIsReportedAndNothingFlagged) {
    use(3, 3);
    const std::string path = tree->node_msg_path(3);
    bbsfix::BbsTree::write_file(path, "");
    std::string report;
    {
        HeldElsewhere other(path, HOST_RDWR, HOST_DENY_ALL);
        ASSERT_TRUE(other.held());
        CaptureStdout();
        putnmsg(3, "x\r\n");
        report = GetCapturedStdout();
    }
    EXPECT_EQ(report, "Couldn't open " + path + " for append\r\n");
    EXPECT_EQ(node_msgs(3), "");
    EXPECT_EQ(flags_of(3), 0);
}

TEST_F(PutMessageTest, FlagRaisedEvenWhenTheLookIsBlocked) {
    // The record is locked while the sender looks (another node is in the
    // middle of an update) and free again by the time it locks: the
    // message must still be announced.
    use(3, 3);
    lock_elsewhere(3);
    // The sleep hook is a plain function pointer, so its lambda may not capture; a static can be
    // used in it without capturing.
    static NodeSessionTest* self;
    self = this;
    HostTerminal saved = host_term;
    // Sleeping only moves the fake clock, so the retries run out without real waiting. The lock is
    // let go at the first sleep after a failure has been counted: the look has failed by then, and
    // the later attempt to raise the flag succeeds. A count already above zero at the start would
    // free the record too early.
    host_term.sleep_ms = [](int ms) {
        FakeTerminal::current->now_ms += ms;
        if (node_access_stats.failures >= 1) self->unlock_elsewhere(3);
    };
    putnmsg(3, "x\r\n");
    host_term = saved;
    // The failed look is still reported to the caller, though the message is written and
    // announced.
    EXPECT_EQ(out(), "\aError unlocking and reading NODE.DAB\r\n");
    EXPECT_EQ(flags_of(3), NF_NODE_MSG);
}

}  // namespace
