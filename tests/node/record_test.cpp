// Node records on disk: the 15-byte little-endian form, the record locks
// between two opens of NODE.DAB, the attempt rule and its messages, and
// what happens to a record whose lock or read failed.
#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/node_session.h"

namespace {

const char kReadError[] = "\aError unlocking and reading NODE.DAB\r\n";

using NodeRecordTest = NodeSessionTest;

TEST_F(NodeRecordTest, FieldsSitAtTheirOffsetsLittleEndian) {
    NodeRecord r{};
    r.status = 3;
    r.error_count = 2;
    r.activity = 11;
    r.caller_number = 0x1234;
    r.connect_rate = 0x9600;
    r.flags = 0x0811;
    r.detail = 0x02EE;
    r.extra_detail = 0xA1B2C3D4;
    unsigned char b[15];
    node_encode(r, b);
    const unsigned char want[15] = {3, 2, 11, 0x34, 0x12, 0x00, 0x96, 0x11, 0x08, 0xEE, 0x02, 0xD4, 0xC3, 0xB2, 0xA1};
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 15), std::string(reinterpret_cast<const char*>(want), 15));

    // Written as node 3's record: bytes 30..44, the neighbours untouched.
    NodeRecord mine{};
    getnodedat(3, &mine, true);
    putnodedat(3, &r);
    std::string all = file(tree->node_dab_path());
    ASSERT_EQ(all.size(), 6u * 15);
    EXPECT_EQ(all.substr(30, 15), std::string(reinterpret_cast<const char*>(want), 15));
    EXPECT_EQ(all.substr(0, 30), std::string(30, '\0'));
    EXPECT_EQ(all.substr(45), std::string(45, '\0'));

    NodeRecord back{};
    getnodedat(3, &back, false);
    EXPECT_EQ(+back.caller_number, 0x1234);
    EXPECT_EQ(+back.connect_rate, 0x9600);
    EXPECT_EQ(+back.flags, 0x0811);
    EXPECT_EQ(+back.detail, 0x02EE);
    EXPECT_EQ(+back.extra_detail, 0xA1B2C3D4u);
    EXPECT_EQ(out(), "");
}

TEST_F(NodeRecordTest, LockCoversExactlyOneRecordUntilPut) {
    NodeRecord r{};
    getnodedat(3, &r, true);
    EXPECT_FALSE(lockable_elsewhere(3));
    EXPECT_TRUE(lockable_elsewhere(2));
    EXPECT_TRUE(lockable_elsewhere(4));
    r.flags |= NF_NODE_MSG;
    putnodedat(3, &r);
    EXPECT_TRUE(lockable_elsewhere(3));
    EXPECT_EQ(flags_of(3), NF_NODE_MSG);
    EXPECT_EQ(out(), "");
}

TEST_F(NodeRecordTest, ReadsMeetingAnotherHoldersLockFail) {
    use(4, 5, 1);
    struct Case {
        bool lock;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lock ? "locking read" : "plain read");
        lock_elsewhere(4);
        NodeRecord r{};
        r.caller_number = 77;  // what the caller had before the read
        int64_t before = term.now_ms;
        getnodedat(4, &r, c.lock);
        EXPECT_EQ(out(), kReadError);
        EXPECT_EQ(+r.caller_number, 77) << "nothing was read";
        // The retries pause instead of spinning (fake clock: 90 pauses of 1 ms).
        EXPECT_EQ(term.now_ms - before, (kNodeAttempts - kNodeQuickAttempts) * kNodeRetryPauseMs);
        EXPECT_EQ(node_access_stats.failures, 1u);
        unlock_elsewhere(4);
        node_reset_state();
    }
}

TEST_F(NodeRecordTest, RecordWhoseLockFailedIsNeverWrittenBack) {
    use(4, 5, 1, NF_NO_PAGING);
    lock_elsewhere(4);
    NodeRecord r{};
    getnodedat(4, &r, true);
    EXPECT_EQ(out(), kReadError);
    // Meanwhile the lock holder finishes its own update.
    bbsfix::NodeState theirs = node(4);
    theirs.flags |= NF_NODE_MSG;
    set(4, theirs);
    unlock_elsewhere(4);
    // The failed reader goes on with the update protocol.
    r.flags |= NF_USER_MSG;
    putnodedat(4, &r);
    EXPECT_EQ(out(), "");
    EXPECT_EQ(flags_of(4), NF_NO_PAGING | NF_NODE_MSG) << "the other update survives";
    EXPECT_EQ(node(4).caller, 5);
    EXPECT_TRUE(lockable_elsewhere(4));
}

// Another node's update that ends while this one retries: its lock goes
// once 20 ms of (fake) retry pauses have passed.
NodeSessionTest* releasing_test = nullptr;
int64_t release_at_ms = 0;
void sleep_then_release(int ms) {
    FakeTerminal::current->now_ms += ms;
    if (releasing_test && FakeTerminal::current->now_ms >= release_at_ms) {
        releasing_test->unlock_elsewhere(5);
        releasing_test = nullptr;
    }
}

TEST_F(NodeRecordTest, LockFreedWithinTheAttemptsIsHad) {
    lock_elsewhere(5);
    releasing_test = this;
    release_at_ms = term.now_ms + 20;
    HostTerminal saved = host_term;
    host_term.sleep_ms = sleep_then_release;
    NodeRecord r{};
    getnodedat(5, &r, true);
    host_term = saved;
    EXPECT_EQ(out(), "");
    EXPECT_EQ(node_access_stats.retried, 1u);
    r.status = 5;
    putnodedat(5, &r);
    EXPECT_EQ(node(5).status, 5);
}

TEST_F(NodeRecordTest, ShortWriteReportedAndLockReleased) {
    NodeRecord r{};
    getnodedat(2, &r, true);
    HostSys saved = host_sys;
    host_sys.write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    r.flags = NF_USER_MSG;
    putnodedat(2, &r);
    host_sys = saved;
    EXPECT_EQ(out(), "\aError writing NODE.DAB for node 2\r\n");
    EXPECT_TRUE(lockable_elsewhere(2));
    EXPECT_EQ(flags_of(2), 0);
}

TEST_F(NodeRecordTest, NodeFileNotOpenDoesNothing) {
    host_close(nodefile);
    nodefile = -1;
    NodeRecord r{};
    r.status = 9;
    getnodedat(1, &r, true);
    putnodedat(1, &r);
    nodesync();
    EXPECT_EQ(r.status, 9);
    EXPECT_EQ(out(), "");
}

TEST_F(NodeRecordTest, RecordsBeyondAShortFile) {
    // node.dab holds 2 whole records and 7 bytes of a third; sys_nodes is 6.
    std::string all(2 * 15, '\0');
    all[15] = 3;  // node 2 in use
    all += std::string("\x03\x00\x05\x09\x00\x00\x00", 7);
    bbsfix::BbsTree::write_file(tree->node_dab_path(), all);
    struct Case {
        uint8_t node;
        bool lock;
    } cases[] = {{3, false}, {3, true}, {6, false}, {6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "node " << int(c.node) << (c.lock ? " locked" : " plain"));
        NodeRecord r{};
        getnodedat(c.node, &r, c.lock);
        EXPECT_EQ(out(), kReadError);
        EXPECT_TRUE(lockable_elsewhere(c.node)) << "no lock is left behind";
        r.flags = NF_NODE_MSG;
        putnodedat(c.node, &r);
        EXPECT_EQ(file(tree->node_dab_path()), all) << "the file is neither grown nor changed";
    }
    // The partial record's bytes are what the last read left in the record.
    NodeRecord r{};
    getnodedat(3, &r, false);
    out();
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.activity, 5);
    EXPECT_EQ(+r.caller_number, 9);
}

TEST_F(NodeRecordTest, NodeZeroIsNoRecord) {
    NodeRecord r{};
    getnodedat(0, &r, true);
    EXPECT_EQ(out(), kReadError);
    putnodedat(0, &r);
    EXPECT_EQ(file(tree->node_dab_path()), std::string(6 * 15, '\0'));
}

}  // namespace
