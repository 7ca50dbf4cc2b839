// The node-message stress (see node_stress.h): real processes, each the
// door of one node, all at once; every one sends its messages (node and
// user messages, to random nodes, itself included) while it keeps reading
// its own as nodesync would.  Afterwards every message must have arrived
// exactly once, whole and in its sender's order; no message may sit behind
// a cleared flag; and no node record may have changed other than in its
// message flags.
#include "tests/support/node_stress.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <algorithm>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "bbs/lib/nodetool.h"
#include "common/bounded.h"
#include "tests/support/node_session.h"

namespace {

// Forks one process per node and lets all of them send and read messages at once in one BBS tree,
// then checks in the parent what arrived. node_stress copies its settings into these globals
// before it forks, so the children and the checker work from the same numbers. Each child replays
// a Plan seeded with its node number, sends the texts, and leaves its captured output, problems
// and access counts as files in results/. The parent runs the phases through three pipes, replays
// the same plans and compares. The globals must not change between the forks and the comparison.
int kNodes = 8;
int kMessagesEach = 200;
int kDeadlineSeconds = 60;

struct Msg {
    int from, to;
    char kind;  // 'N' node message, 'U' user message (user n is on node n)
    int seq;
    int pad;
};

// The same random plan in the sender and in the checker.
struct Plan {
    // The state must never be zero, since the shifts and xors in next() would then yield zero for
    // ever. The `| 1u` in the constructor rules that out: sender 2 multiplies to 1013904226 and
    // starts at 1013904227.
    uint32_t state;
    explicit Plan(int sender) : state(static_cast<uint32_t>(sender) * 2654435761u | 1u) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Takes three numbers from the generator in a fixed order: receiver, kind, pad length. A
    // message therefore depends on all calls before it, and both sides must start a fresh Plan and
    // ask for seq 0, 1, 2 and so on without a gap. The receiver is in 1..kNodes, the pad in 0..60.
    Msg message(int sender, int seq) {
        Msg m;
        m.from = sender;
        m.to = static_cast<int>(next() % kNodes) + 1;
        m.kind = (next() & 1) ? 'U' : 'N';
        m.seq = seq;
        m.pad = static_cast<int>(next() % 61);
        return m;
    }
};

// The letters start at a place given by seq, so neighbouring messages carry different pads: seq 27
// with pad 3 starts at 27 % 26 = 1 and gives "bcd".
std::string pad_of(const Msg& m) {
    std::string p;
    for (int k = 0; k < m.pad; k++) p += static_cast<char>('a' + (m.seq + k) % 26);
    return p;
}

// {ff-tt-K-ssss-pp-<pad>}: self-checking, so a torn or mixed message shows.
std::string text_of(const Msg& m) {
    // Sender 1 to node 2, kind N, seq 27, pad 3 becomes "{01-02-N-0027-03-bcd}". The head is 17
    // characters only while node numbers stay below 100 and seq below 10000; parse() counts on
    // that width.
    char head[32];
    format_bounded(head, sizeof head, "{%02d-%02d-%c-%04d-%02d-", m.from, m.to, m.kind, m.seq, m.pad);
    return head + pad_of(m) + "}";
}

// Reads one message at *pos and moves *pos behind it. On failure *pos stays where it was, so the
// caller can report the place.
bool parse(const std::string& s, size_t* pos, Msg* m) {
    const size_t head_len = 17;  // "{ff-tt-K-ssss-pp-"
    // The extra 1 is the closing brace: the shortest message, with an empty pad, has 18
    // characters.
    if (*pos + head_len + 1 > s.size() || s[*pos] != '{') return false;
    int from, to, seq, pad;
    char kind;
    std::string head = s.substr(*pos, head_len);
    if (sscanf(head.c_str(), "{%2d-%2d-%c-%4d-%2d-", &from, &to, &kind, &seq, &pad) != 5) return false;
    m->from = from;
    m->to = to;
    m->kind = kind;
    m->seq = seq;
    m->pad = pad;
    size_t end = *pos + head_len + static_cast<size_t>(pad);
    if (end >= s.size() || s[end] != '}' || s.compare(*pos + head_len, static_cast<size_t>(pad), pad_of(*m)) != 0) return false;
    // sscanf is lenient and would take " 1" for "01". Building the text again from the parsed
    // fields and comparing it accepts only the exact bytes a sender writes.
    if (text_of(*m) != s.substr(*pos, end + 1 - *pos)) return false;
    *pos = end + 1;
    return true;
}

// ---------------------------------------------------------------- one node

std::string* captured = nullptr;
// The terminal hook takes a plain function, so the text goes through the `captured` pointer. It
// points at a local of run_node, which stays valid because that function ends in _exit and never
// returns.
void capture_out(unsigned char b) { captured->push_back(static_cast<char>(b)); }
int no_key() { return HOST_NOKEY; }

void write_whole(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    // write() may take only part of the bytes, so the loop goes on from where it stopped. An error
    // leaves the file short.
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    ::close(fd);
}

// True only at end of file, that is, once every write end of the pipe is closed. A time-out gives
// false, so wait_ms also paces the caller's polling loop.
bool stop_seen(int fd, int wait_ms) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return false;
    char c;
    return ::read(fd, &c, 1) == 0;
}

[[noreturn]] void run_node(int n, const bbsfix::BbsTree& tree, const std::string& out_dir, int go_fd, int done_fd,
                           int stop_fd, const std::function<bool(int)>& enter) {
    // Exit code 3 makes the parent's check of the exit status fail. Such a node never signals done
    // either.
    if (enter && !enter(n)) _exit(3);
    // Standard output of the node message functions goes to a file.
    int rep = ::open((out_dir + "report" + std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (rep >= 0) dup2(rep, 1);
    std::string shown;
    captured = &shown;
    // The whole table is copied first and two entries are replaced after it; the other way round
    // the copy would undo them.
    host_term = host_term_real;
    host_term.out = capture_out;
    host_term.key = no_key;
    host_exit_hook = nullptr;

    bbsio_reset_all();
    node_reset_state();
    copy_field(ctrl_dir, tree.ctrl_dir().c_str());
    copy_field(data_dir, tree.data_dir().c_str());
    sys_nodes = kNodes;
    node_num = static_cast<uint8_t>(n);
    user_number = static_cast<uint16_t>(n);
    user_level = 50;
    // This process's own open of NODE.DAB: its record locks are its own.
    nodefile = host_open(tree.node_dab_path().c_str(), HOST_RDWR, HOST_DENY_NONE);
    std::string problems;
    if (nodefile < 0) problems += "cannot open node.dab\n";

    // Nothing is ever written to this pipe. The read blocks until the parent closes its write end,
    // and that end of file releases all nodes together.
    char c;
    while (::read(go_fd, &c, 1) > 0) {
    }
    Plan plan(n);
    // With no open node file nothing is sent, but the node still signals done and leaves its
    // problem text for the parent to find.
    for (int seq = 0; seq < kMessagesEach && nodefile >= 0; seq++) {
        Msg m = plan.message(n, seq);
        std::string text = text_of(m);
        // No result of putnmsg is looked at here; a lost node message shows up when the parent
        // compares `got` with `want`.
        if (m.kind == 'N') putnmsg(m.to, text.c_str());
        else if (bbs_leave_user_msg(static_cast<unsigned>(m.to), text.c_str()) != 0) problems += "user message lost\n";
        nodesync();
    }
    // One byte per sender, written after its last message. When the parent has counted kNodes of
    // them, no more messages can be on their way.
    if (::write(done_fd, "d", 1) != 1) problems += "done not signalled\n";
    while (!stop_seen(stop_fd, 2)) nodesync();

    // Every sender is done: whatever still waits must be announced.
    NodeRecord own{};
    // The flags are checked before the last getnmsg and getsmsg, because those take the waiting
    // messages and the evidence would be gone.
    if (!node_read(node_num, &own, false)) problems += "own record unreadable at the end\n";
    char name[256];
    format_bounded(name, sizeof name, "%smsgs/n%03d.msg", data_dir, n);
    if (flength(name) > 0 && !(own.flags & NF_NODE_MSG)) problems += "node message behind a cleared flag\n";
    format_bounded(name, sizeof name, "%smsgs/%04d.msg", data_dir, n);
    if (flength(name) > 0 && !(own.flags & NF_USER_MSG)) problems += "user message behind a cleared flag\n";
    getnmsg();
    getsmsg(n);

    const NodeAccessStats& s = node_access_stats;
    char stats[256];
    format_bounded(stats, sizeof stats, "%lu %lu %lu %lu %lu\n", s.accesses, s.retried, s.failed_attempts,
                   s.max_attempts, s.failures);
    write_whole(out_dir + "shown" + std::to_string(n), shown);
    write_whole(out_dir + "problems" + std::to_string(n), problems);
    write_whole(out_dir + "stats" + std::to_string(n), stats);
    // _exit runs no destructors, so the child does not tear down the tree object it inherited from
    // the parent.
    _exit(0);
}

// ---------------------------------------------------------------- the run

bbsfix::NodeState initial_state(int n) {
    // Most fields differ from node to node, so a record written over another one shows: node 3 has
    // rate 9603, detail 21, errors 3 and extra 0xC0DE0003. The function serves both to fill the
    // records and to check them afterwards.
    bbsfix::NodeState s;
    s.status = 3;
    s.activity = 1;
    s.caller = static_cast<uint16_t>(n);
    s.rate = static_cast<uint16_t>(9600 + n);
    s.detail = static_cast<uint16_t>(7 * n);
    s.errors = static_cast<uint8_t>(n);
    s.extra = 0xC0DE0000u | static_cast<uint32_t>(n);
    return s;
}

}  // namespace

void node_stress(const NodeStress& run) {
    kNodes = run.nodes;
    kMessagesEach = run.messages_each;
    kDeadlineSeconds = run.deadline_s;
    bbsfix::TreeOptions o = node_tree_options(kNodes);
    bbsfix::BbsTree tree(o, run.root);
    for (int n = 1; n <= kNodes; n++) tree.set_node(n, initial_state(n));
    const std::string out_dir = tree.root() + "results/";
    // mkdir fails on a folder that exists, so results of an earlier run under the same root cannot
    // be read as this run's.
    ASSERT_EQ(::mkdir(out_dir.c_str(), 0755), 0);

    // End of file on `go` starts the nodes, `done` carries one byte from each sender, and end of
    // file on `stop` tells them to finish. Each child closes the ends it does not use; a write end
    // of `go` or `stop` left open in a child would keep that end of file from coming.
    int go[2], done[2], stop[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    ASSERT_EQ(pipe(stop), 0);
    // A child inherits a copy of the stdio buffer, so text still waiting in it could be printed
    // more than once.
    fflush(stdout);
    std::vector<pid_t> kids;
    for (int n = 1; n <= kNodes; n++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(go[1]);
            ::close(done[0]);
            ::close(stop[1]);
            run_node(n, tree, out_dir, go[0], done[1], stop[0], run.enter);
        }
        kids.push_back(pid);
    }
    ::close(go[0]);
    ::close(done[1]);
    ::close(stop[0]);
    auto started = std::chrono::steady_clock::now();
    ::close(go[1]);  // all start at once

    auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    int finished = 0;
    while (finished < kNodes && seconds() < kDeadlineSeconds) {
        struct pollfd p = {done[0], POLLIN, 0};
        // The short time-out brings the loop back to the deadline test even when no sender
        // reports.
        if (poll(&p, 1, 100) > 0) {
            char c;
            ssize_t r = ::read(done[0], &c, 1);
            if (r <= 0) break;
            finished++;
        }
    }
    ::close(stop[1]);
    for (pid_t pid : kids) {
        int status = 0;
        // Polling instead of a blocking wait lets the same deadline cover the nodes' final reads.
        // A killed child is collected on a later round and fails the exit check.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (seconds() > kDeadlineSeconds) kill(pid, SIGKILL);
            usleep(2000);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ::close(done[0]);
    // Comes after the loop above so that every child has been waited for before the function can
    // return here.
    ASSERT_EQ(finished, kNodes) << "senders did not finish within " << kDeadlineSeconds << " s";
    double took = seconds();

    // Expected: per receiver, kind and sender, the sequence numbers in order.
    using Key = std::tuple<int, char, int>;
    // A lost message makes a list shorter, a repeated one longer, and a swap changes its order, so
    // one comparison of the maps covers all three. Order between different senders is left open,
    // as each has its own key.
    std::map<Key, std::vector<int>> want, got;
    for (int s = 1; s <= kNodes; s++) {
        Plan plan(s);
        for (int q = 0; q < kMessagesEach; q++) {
            Msg m = plan.message(s, q);
            want[Key{m.to, m.kind, m.from}].push_back(m.seq);
        }
    }
    unsigned long stats[5] = {0, 0, 0, 0, 0};
    for (int n = 1; n <= kNodes; n++) {
        SCOPED_TRACE(testing::Message() << "node " << n);
        EXPECT_EQ(bbsfix::BbsTree::read_file(out_dir + "problems" + std::to_string(n)), "");
        EXPECT_EQ(bbsfix::BbsTree::read_file(out_dir + "report" + std::to_string(n)), "");
        std::string shown = bbsfix::BbsTree::read_file(out_dir + "shown" + std::to_string(n));
        size_t pos = 0;
        while (pos < shown.size()) {
            Msg m;
            if (!parse(shown, &pos, &m)) {
                ADD_FAILURE() << "not a whole message at " << pos << ": " << shown.substr(pos, 80);
                // After a broken message the start of the next one is unknown, so the rest of this
                // node's output is not read.
                break;
            }
            EXPECT_EQ(m.to, n);
            got[Key{m.to, m.kind, m.from}].push_back(m.seq);
        }
        unsigned long a[5] = {0, 0, 0, 0, 0};
        std::string st = bbsfix::BbsTree::read_file(out_dir + "stats" + std::to_string(n));
        EXPECT_EQ(sscanf(st.c_str(), "%lu %lu %lu %lu %lu", &a[0], &a[1], &a[2], &a[3], &a[4]), 5);
        // Index 3 is the largest number of attempts and is merged as a maximum: nodes with 3 and 5
        // give 5, not 8. The others are sums.
        for (int k = 0; k < 5; k++) stats[k] = (k == 3) ? std::max(stats[k], a[k]) : stats[k] + a[k];

        bbsfix::NodeState now = tree.node(n), then = initial_state(n);
        EXPECT_EQ(now.flags & ~(NF_NODE_MSG | NF_USER_MSG), 0);
        now.flags = 0;
        EXPECT_TRUE(now.status == then.status && now.activity == then.activity && now.caller == then.caller &&
                    now.rate == then.rate && now.detail == then.detail && now.errors == then.errors &&
                    now.extra == then.extra)
            << "record corrupted";
    }
    EXPECT_EQ(got, want);
    size_t delivered = 0;
    for (const auto& [key, seqs] : got) delivered += seqs.size();
    // A record is 15 bytes, so 8 nodes must leave exactly 120; a write past the last record would
    // make the file longer.
    EXPECT_EQ(bbsfix::BbsTree::read_file(tree.node_dab_path()).size(), static_cast<size_t>(kNodes) * 15);
    EXPECT_EQ(stats[4], 0u) << "record accesses that gave up";
    printf("[ figures  ] %d nodes x %d messages sent, %zu delivered, in %.2f s; record accesses %lu, retried %lu, failed attempts %lu, "
           "most attempts %lu, given up %lu\n",
           kNodes, kMessagesEach, delivered, took, stats[0], stats[1], stats[2], stats[3], stats[4]);
    testing::Test::RecordProperty("record_accesses", std::to_string(stats[0]));
    testing::Test::RecordProperty("retried", std::to_string(stats[1]));
    testing::Test::RecordProperty("most_attempts", std::to_string(stats[3]));
    testing::Test::RecordProperty("given_up", std::to_string(stats[4]));
}
