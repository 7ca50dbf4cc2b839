// Node status lines (printnodedat) for every status, activity, flag group
// and viewer, and the list of who is online.
#include <gtest/gtest.h>

#include "tests/support/node_session.h"

namespace {

using StatusLineTest = NodeSessionTest;

// One record, one viewer and the exact text expected for them. run_cases compares the whole line,
// so a suffix that should be hidden from this viewer fails the case just as a missing one does.
struct LineCase {
    const char* what;
    bbsfix::NodeState node;
    bool sysop;
    const char* line;  // after "Node  1: ", before CR LF
};

// The arguments stand in order of how often the tables need them, so reaching a late one means
// filling in those before it: st(3, 0, 3, 0, 0, 0, 1) is status 3 with one error. Caller 3 is the
// default because the tables expect its name, Carol Cole.
bbsfix::NodeState st(uint8_t status, uint8_t activity = 0, uint16_t caller = 3, uint16_t flags = 0,
                     uint16_t detail = 0, uint16_t rate = 0, uint8_t errors = 0) {
    bbsfix::NodeState s;
    s.status = status;
    s.activity = activity;
    s.caller = caller;
    s.flags = flags;
    s.detail = detail;
    s.rate = rate;
    s.errors = errors;
    return s;
}

// Field names differ between the two types (errors becomes error_count, rate becomes
// connect_rate), so the copy is spelled out. The braces zero the record first, so a field not set
// here holds no stray bytes.
NodeRecord record_of(const bbsfix::NodeState& s) {
    NodeRecord r{};
    r.status = s.status;
    r.error_count = s.errors;
    r.activity = s.activity;
    r.caller_number = s.caller;
    r.connect_rate = s.rate;
    r.flags = s.flags;
    r.detail = s.detail;
    return r;
}

// A rate of 0 reads as a local session and other rates are printed in bps. Status 4 looks idle to
// a caller, while an operator gets the in-use line with [Q]. Status 9 takes its node number from
// detail. A status outside the known range still prints the node prefix and the line end, with
// nothing between them.
const LineCase kStatusCases[] = {
    {"idle", st(0), false, "Waiting for call"},
    {"logon", st(1), false, "At logon prompt"},
    {"new user local", st(2), false, "New user applying for access Locally"},
    {"new user remote", st(2, 0, 0, 0, 0, 2400), false, "New user applying for access at 2400bps"},
    {"in use", st(3), false, "Carol Cole at main menu locally"},
    {"in use remote", st(3, 1, 3, 0, 0, 28800), false, "Carol Cole reading messages at 28800bps"},
    {"quiet to a caller", st(4), false, "Waiting for call"},
    {"quiet to an operator", st(4), true, "Carol Cole at main menu locally [Q]"},
    {"offline", st(5), false, "Offline"},
    {"networking", st(6), false, "Networking"},
    {"waiting for all", st(7), false, "Waiting for all nodes to become inactive"},
    {"event", st(8), false, "Running external event"},
    {"waiting for event", st(9, 0, 0, 0, 4), false, "Waiting for node 4 to finish external event"},
    {"unknown status", st(10), false, ""},
    {"unknown status 200", st(200), true, ""},
    {"user beyond the name file", st(3, 0, 40), false, "UNKNOWN USER at main menu locally"},
    {"deleted user", st(3, 0, 8), false, "DELETED USER at main menu locally"},
};

// The activity decides what detail means. For activity 8 it is a program number counted from 1,
// with 0 for the menu. For activity 11 it is minutes after midnight: 750 is 12 * 60 + 30, so 12:30
// pm, and the ETA follows the rate. For activity 17 the low byte is the channel: 0x0105 gives
// channel 5 with an asterisk, but 0xE005 gives none, so the top three bits must be ignored. An
// activity without a text prints its number.
const LineCase kActivityCases[] = {
    {"sending mail", st(3, 3), false, "Carol Cole sending mail locally"},
    {"transfer menu", st(3, 10), false, "Carol Cole at transfer menu locally"},
    {"sysop activities", st(3, 20), false, "Carol Cole performing sysop activities locally"},
    {"QWK", st(3, 21), false, "Carol Cole transferring QWK packet locally"},
    {"program menu", st(3, 8, 3, 0, 0), false, "Carol Cole at external program menu locally"},
    {"program 2", st(3, 8, 3, 0, 2), false, "Carol Cole running Chess locally"},
    {"program with an empty name", st(3, 8, 3, 0, 3), false, "Carol Cole running external program locally"},
    {"program beyond the table", st(3, 8, 3, 0, 4), false, "Carol Cole running external program locally"},
    {"ETA midnight", st(3, 11, 3, 0, 0), false, "Carol Cole downloading locally ETA 12:00 am"},
    {"ETA one am", st(3, 11, 3, 0, 60), false, "Carol Cole downloading locally ETA 01:00 am"},
    {"ETA noon", st(3, 11, 3, 0, 720), false, "Carol Cole downloading locally ETA 12:00 pm"},
    {"ETA 750", st(3, 11, 3, 0, 750), false, "Carol Cole downloading locally ETA 12:30 pm"},
    {"ETA 1439", st(3, 11, 3, 0, 1439), false, "Carol Cole downloading locally ETA 11:59 pm"},
    {"ETA remote", st(3, 11, 3, 0, 780, 2400), false, "Carol Cole downloading at 2400bps ETA 01:00 pm"},
    {"local chat", st(3, 16), false, "Carol Cole in local chat with The Sysop locally"},
    {"global chat", st(3, 17, 3, 0, 0), false, "Carol Cole in multinode global chat channel locally"},
    {"channel with asterisk", st(3, 17, 3, 0, 0x0105), false, "Carol Cole in multinode chat channel 5* locally"},
    {"channel alone", st(3, 17, 3, 0, 0x0005), false, "Carol Cole in multinode chat channel 5 locally"},
    {"channel high bits only", st(3, 17, 3, 0, 0xE005), false, "Carol Cole in multinode chat channel 5 locally"},
    {"guru", st(3, 18), false, "Carol Cole chatting with The Guru locally"},
    {"private chat", st(3, 22, 3, 0, 6), false, "Carol Cole in private chat with node 6 locally"},
    {"paging", st(3, 23, 3, 0, 6), false, "Carol Cole paging node 6 for private chat locally"},
    {"device", st(3, 24, 3, 0, 2), false, "Carol Cole retrieving from device #2 locally"},
    {"activity 30", st(3, 30), false, "Carol Cole 30 locally"},
    {"activity 255", st(3, 255), false, "Carol Cole 255 locally"},
};

// Round brackets hold the general letters, square ones those for operators only. On an idle node P
// is kept from callers although L is shown. Q comes from status 4, not from a flag bit, yet must
// land between U and E. 0x0838 sets four bits but gives three letters, so letters do not match
// bits one to one.
const LineCase kFlagCases[] = {
    {"anonymous to a caller", st(3, 0, 3, NF_ANONYMOUS), false, "UNKNOWN USER at main menu locally"},
    {"anonymous to an operator", st(3, 0, 3, NF_ANONYMOUS), true, "Carol Cole at main menu locally [A]"},
    {"L on an idle node", st(0, 0, 0, 0x0002), false, "Waiting for call (L)"},
    {"P on an idle node", st(0, 0, 0, NF_NO_PAGING), false, "Waiting for call"},
    {"P on an idle node, operator", st(0, 0, 0, NF_NO_PAGING), true, "Waiting for call (P)"},
    {"general group in use", st(3, 0, 3, 0x0838), false, "Carol Cole at main menu locally (AMP)"},
    {"L and node message", st(3, 0, 3, 0x0802), false, "Carol Cole at main menu locally (LM)"},
    {"user message on quiet, caller", st(4, 0, 3, NF_USER_MSG), false, "Waiting for call"},
    {"operator letters hidden", st(3, 0, 3, 0x03C4), false, "Carol Cole at main menu locally"},
    {"operator letters in order", st(3, 0, 3, 0x03C5), true, "Carol Cole at main menu locally [AIRUED]"},
    {"Q between U and E", st(4, 0, 3, 0x03C5), true, "Carol Cole at main menu locally [AIRUQED]"},
    {"bit 0x0400 shows nothing", st(3, 0, 3, 0x0400), true, "Carol Cole at main menu locally"},
    {"both groups", st(4, 0, 3, 0x0811), true, "Carol Cole at main menu locally (MP) [AQ]"},
};

// The count comes last, after both flag groups, and its noun is singular for exactly one error.
const LineCase kErrorCases[] = {
    {"one error", st(3, 0, 3, 0, 0, 0, 1), true, "Carol Cole at main menu locally 1 error"},
    {"three errors", st(3, 0, 3, 0, 0, 0, 3), true, "Carol Cole at main menu locally 3 errors"},
    {"errors hidden from callers", st(3, 0, 3, 0, 0, 0, 3), false, "Carol Cole at main menu locally"},
    {"errors on an idle node", st(0, 0, 0, 0x0004, 0, 0, 2), true, "Waiting for call [I] 2 errors"},
};

// Writable arrays, since xtrn takes char pointers and a string literal does not convert to one in
// C++. The empty third name makes the line fall back to "external program".
char prog1[] = "Trivia";
char prog2[] = "Chess";
char prog3[] = "";
char* programs[] = {prog1, prog2, prog3};

// The program table is global, so it is installed for the loop and removed after it. The checks
// are EXPECT, not ASSERT: a failing case neither hides the later ones nor skips the cleanup.
void run_cases(StatusLineTest& t, const LineCase* cases, size_t n) {
    total_xtrns = 3;
    xtrn = programs;
    for (size_t i = 0; i < n; i++) {
        const LineCase& c = cases[i];
        SCOPED_TRACE(c.what);
        t.as_sysop(c.sysop);
        NodeRecord r = record_of(c.node);
        printnodedat(1, &r);
        // Reading the output also empties it, so each comparison sees the line of its own case
        // alone.
        EXPECT_EQ(t.output(), std::string("Node  1: ") + c.line + "\r\n");
    }
    total_xtrns = 0;
    xtrn = nullptr;
}

TEST_F(StatusLineTest, Statuses) { run_cases(*this, kStatusCases, std::size(kStatusCases)); }
TEST_F(StatusLineTest, Activities) { run_cases(*this, kActivityCases, std::size(kActivityCases)); }
TEST_F(StatusLineTest, FlagGroups) { run_cases(*this, kFlagCases, std::size(kFlagCases)); }
TEST_F(StatusLineTest, ErrorCounts) { run_cases(*this, kErrorCases, std::size(kErrorCases)); }

// A zeroed record is an idle node. Number 12 fills both places, where node 1 is padded with a
// space.
TEST_F(StatusLineTest, NodeNumberIsTwoWide) {
    NodeRecord r{};
    printnodedat(12, &r);
    EXPECT_EQ(out(), "Node 12: Waiting for call\r\n");
}

TEST_F(StatusLineTest, AttributesForAnAnsiCaller) {
    caller(UM_ANSI | UM_COLOR);
    // The error count is shown to operators only, so without this its colours would go untested.
    as_sysop();
    NodeRecord r = record_of(st(3, 0, 3, 0, 0, 0, 1));
    printnodedat(1, &r);
    // Number bright white, status green, name light green, error count
    // blinking light red.
    EXPECT_EQ(out(),
              "\033[1mNode  1: \033[0m\033[32m\033[1mCarol Cole\033[0m\033[32m at main menu locally"
              "\033[5m\033[1m\033[31m 1 error\r\n");
    // The line before ended in blinking light red. Blink can only be dropped by a full reset,
    // hence the extra leading \033[0m compared with the first line.
    r = record_of(st(2));
    printnodedat(1, &r);
    EXPECT_EQ(out(), "\033[0m\033[1mNode  1: \033[0m\033[32m\033[1mNew user\033[0m\033[32m applying for access Locally\r\n");
}

// ---------------------------------------------------------------- who is online

using WhosOnlineTest = NodeSessionTest;

// The session runs on node 2. Its own line appears on request but does not count as an active
// node, so the result stays 0 and no default message target is set.
TEST_F(WhosOnlineTest, OnlyOwnNodeInUse) {
    use(2, 2);
    EXPECT_EQ(whos_online(true), 0);
    EXPECT_EQ(out(), "\r\nNode  2: Bob Baker at main menu locally\r\nNo other active nodes.\r\n");
    EXPECT_EQ(lastnodemsg, 0);
    EXPECT_EQ(whos_online(false), 0);
    EXPECT_EQ(out(), "\r\nNo other active nodes.\r\n");
}

// Node 5 is left idle and must not be listed. Node 4 is quiet and appears for the operator only,
// which raises the count from 2 to 3.
TEST_F(WhosOnlineTest, ListsActiveNodesAndSetsTheDefaultTarget) {
    use(1, 1, 0, 0, 5);  // offline: never listed
    use(2, 2);
    use(3, 3, 1);
    use(4, 4, 0, 0, ST_QUIET);
    use(6, 6, 9);
    struct Case {
        bool sysop, listself;
        // The message target before and after the call. A target of 0 becomes the first other node
        // listed, here 3, while the 6 already set in the last case is kept.
        uint8_t last_before, last_after;
        int count;
        const char* text;
    } cases[] = {
        {false, false, 0, 3, 2,
         "\r\nNode  3: Carol Cole reading messages locally\r\nNode  6: Frank Ford changing defaults locally\r\n"},
        {true, false, 0, 3, 3,
         "\r\nNode  3: Carol Cole reading messages locally\r\nNode  4: Dave Dunn at main menu locally [Q]\r\n"
         "Node  6: Frank Ford changing defaults locally\r\n"},
        {false, true, 6, 6, 2,
         "\r\nNode  2: Bob Baker at main menu locally\r\nNode  3: Carol Cole reading messages locally\r\n"
         "Node  6: Frank Ford changing defaults locally\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sysop " << c.sysop << " listself " << c.listself);
        as_sysop(c.sysop);
        lastnodemsg = c.last_before;
        EXPECT_EQ(whos_online(c.listself), c.count);
        EXPECT_EQ(out(), c.text);
        EXPECT_EQ(lastnodemsg, c.last_after);
    }
}

TEST_F(WhosOnlineTest, NothingBeforeTheSessionIsRead) {
    // Another node is in use, so the 0 and the empty output come from the cleared ctrl_dir and not
    // from an empty system.
    use(3, 3);
    ctrl_dir[0] = '\0';
    EXPECT_EQ(whos_online(true), 0);
    EXPECT_EQ(out(), "");
}

TEST_F(WhosOnlineTest, ShortOrEmptyNodeFile) {
    // Two records of six: node 1 in use; nodes 3 to 6 cannot be read and
    // never show up as copies of the node read before them.
    use(1, 1);
    // A record takes 15 bytes, so 30 bytes keep nodes 1 and 2. Node 2 is idle, and nodes 3 to 6
    // give the four errors expected below.
    std::string two = file(tree->node_dab_path()).substr(0, 30);
    bbsfix::BbsTree::write_file(tree->node_dab_path(), two);
    std::string err = "\aError unlocking and reading NODE.DAB\r\n";
    EXPECT_EQ(whos_online(false), 1);
    EXPECT_EQ(out(), "\r\nNode  1: Alice Able at main menu locally\r\n" + err + err + err + err);

    bbsfix::BbsTree::write_file(tree->node_dab_path(), "");
    EXPECT_EQ(whos_online(true), 0);
    std::string six;
    // The session's own node, at index 1, is listed even though its read failed. It must then show
    // as idle, not with leftover data.
    for (int i = 0; i < 6; i++) six += i == 1 ? err + "Node  2: Waiting for call\r\n" : err;
    EXPECT_EQ(out(), "\r\n" + six + "No other active nodes.\r\n");
}

}  // namespace
