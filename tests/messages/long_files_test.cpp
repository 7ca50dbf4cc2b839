// Message files longer than the BBS's old 32,767-byte readers take: shown
// from the front, at most one look's worth at a time, every message once and
// in order; what does not fit stays in the file, flagged, for the next look;
// attribute codes are never cut; a sender appending meanwhile loses nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <unistd.h>

#include <string>
#include <vector>

#include "mylibs/msgfiles.h"
#include "tests/support/door_runner.h"
#include "tests/support/live_door.h"
#include "tests/support/node_session.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

const std::string kMore = "More messages are waiting: they follow at the next prompt.\r\n";

// Numbered lines with colour codes, `size` bytes in all; a rest too short
// for a line is plain text without a line end.
struct Lines {
    std::string raw;     // as in the file
    std::string shown;   // as a caller without ANSI sees it
    static constexpr size_t kLength = 60;   // bytes of a line in the file, 54 shown
};

Lines numbered_lines(size_t size) {
    Lines l;
    for (unsigned n = 1; l.raw.size() + Lines::kLength <= size; n++) {
        char head[16];
        snprintf(head, sizeof head, "Line %07u", n);
        const std::string dots(38, '.');
        l.raw += "\1h" + std::string(head) + "\1n " + dots + "\1g!\r\n";
        l.shown += std::string(head) + " " + dots + "!\r\n";
    }
    std::string rest(size - l.raw.size(), 'x');
    l.raw += rest;
    l.shown += rest;
    return l;
}

// Looks needed for `size` bytes of such lines: each look but the last ends
// after the last whole line within kMsgShowMax bytes.
size_t looks_for(size_t size) {
    const size_t per_look = kMsgShowMax / Lines::kLength * Lines::kLength;
    if (size <= static_cast<size_t>(kMsgShowMax)) return 1;
    return 1 + (size - kMsgShowMax + per_look - 1) / per_look;
}

size_t count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
    return n;
}

std::string without(std::string text, const std::string& piece) {
    for (size_t at; (at = text.find(piece)) != std::string::npos;) text.erase(at, piece.size());
    return text;
}

class LongFiles : public NodeSessionTest {
public:
    void SetUp() override {
        NodeSessionTest::SetUp();
        caller(0, 0);   // no paging: a look is shown without pause prompts
    }

    // The reader of one kind of file, its path and its flag.
    struct Reader {
        const char* what;
        bool user;
    };
    std::string path(const Reader& r) { return r.user ? tree->user_msg_path(2) : tree->node_msg_path(2); }
    uint16_t flag(const Reader& r) { return r.user ? NF_USER_MSG : NF_NODE_MSG; }
    void look(const Reader& r) { r.user ? getsmsg(2) : getnmsg(); }
};

const LongFiles::Reader kReaders[] = {{"user messages", true}, {"node messages", false}};

TEST_F(LongFiles, ShownInLooksFromTheFrontEachMessageOnce) {
    for (const auto& reader : kReaders) {
        for (size_t size : {40u * 1024, 64u * 1024, 64u * 1024 + 1, 4u * 1024 * 1024}) {
            SCOPED_TRACE(testing::Message() << reader.what << ", " << size << " bytes");
            const Lines lines = numbered_lines(size);
            ASSERT_EQ(lines.raw.size(), size);
            use(2, 2, 1, flag(reader));
            bbsfix::BbsTree::write_file(path(reader), lines.raw);

            std::string shown;
            size_t looks = 0, taken = 0;
            CaptureStdout();
            while (looks < 200 && (flags_of(2) & flag(reader))) {
                messages_visit_reset();   // one look per visit: no visit's share ends the run
                look(reader);
                looks++;
                std::string once = out();
                shown += once;
                std::string left = file(path(reader));
                ASSERT_LE(size - left.size() - taken, static_cast<size_t>(kMsgShowMax)) << "one look at most";
                taken = size - left.size();
                ASSERT_EQ(left, lines.raw.substr(taken)) << "the rest, in order, at the front of the file";
                if (!left.empty()) {
                    ASSERT_NE(once.find(kMore), std::string::npos) << "the caller is told";
                }
            }
            EXPECT_EQ(GetCapturedStdout(), "");
            size_t expected = looks_for(size);
            EXPECT_EQ(looks, expected) << "each look but the last ends after a whole line";
            EXPECT_EQ(count(shown, kMore), expected - 1);
            EXPECT_TRUE(without(shown, kMore) == lines.shown) << "every message once, in order";
            EXPECT_TRUE(exists(path(reader)));
            EXPECT_EQ(file(path(reader)), "");
            EXPECT_EQ(flags_of(2) & flag(reader), 0) << "flag down once all is shown";
        }
    }
}

// The flag of messages left is up after the look whatever it was before
// (a user message reader called without it, as the S code does).
TEST_F(LongFiles, MessagesLeftAreFlaggedForTheNextLook) {
    for (const auto& reader : kReaders) {
        SCOPED_TRACE(reader.what);
        use(2, 2, 1, reader.user ? 0 : NF_NODE_MSG);
        bbsfix::BbsTree::write_file(path(reader), numbered_lines(100000).raw);
        look(reader);
        out();
        EXPECT_EQ(flags_of(2), flag(reader));
        EXPECT_FALSE(file(path(reader)).empty());
    }
}

// The code S in a shown text looks for messages again: the next part of
// the same file must not come in the middle of the part being shown.
TEST_F(LongFiles, CodeSInsideALookKeepsTheOrder) {
    for (const auto& reader : kReaders) {
        SCOPED_TRACE(reader.what);
        messages_visit_reset();
        const Lines lines = numbered_lines(150000);
        use(2, 2, 1, flag(reader));
        bbsfix::BbsTree::write_file(path(reader), "Look \1Sagain\r\n" + lines.raw);
        std::string shown;
        CaptureStdout();
        for (int looks = 0; looks < 10 && (flags_of(2) & flag(reader)); looks++) {
            look(reader);
            shown += out();
        }
        EXPECT_EQ(GetCapturedStdout(), "");
        EXPECT_TRUE(without(shown, kMore) == "Look again\r\n" + lines.shown) << "every message once, in order";
        EXPECT_EQ(count(shown, kMore), 2u);
        EXPECT_EQ(file(path(reader)), "");
    }
}

TEST_F(LongFiles, AttributeCodesAreNeverCut) {
    caller(UM_ANSI | UM_COLOR, 0);
    const std::string red = "\033[31m";
    struct Case {
        const char* what;
        std::string raw;
        std::vector<std::string> looks;   // the caller's output of each look
    };
    const Case cases[] = {
        {"code at the end of a look", std::string(kMsgShowMax - 1, 'x') + "\1r" + std::string(10, 'y'),
         {std::string(kMsgShowMax - 1, 'x'), red + std::string(10, 'y')}},
        {"code at the end of a piece", std::string(kMsgPieceMax - 1, 'x') + "\1r" + std::string(8000, 'y'),
         {std::string(kMsgPieceMax - 1, 'x') + red + std::string(8000, 'y')}},
        {"end of text in the first piece ends the run", "ab\1Zcd" + std::string(kMsgPieceMax, 'x') + std::string(1, '\0') + "ef",
         {"abef"}},
        {"a pair of codes across a piece's end",
         std::string(kMsgPieceMax - 2, 'x') + "\1r\1g" + std::string(8000, 'y'),
         {std::string(kMsgPieceMax - 2, 'x') + red + "\033[32m" + std::string(8000, 'y')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        caller(UM_ANSI | UM_COLOR, 0);
        use(2, 2, 1, NF_USER_MSG);
        bbsfix::BbsTree::write_file(tree->user_msg_path(2), c.raw);
        for (size_t k = 0; k < c.looks.size(); k++) {
            getsmsg(2);
            std::string once = out();
            ASSERT_EQ(once.substr(0, c.looks[k].size()), c.looks[k]) << "look " << k;
            bool last = k + 1 == c.looks.size();
            EXPECT_EQ(once.size() == c.looks[k].size(), last) << "only the last look has no note";
        }
        EXPECT_EQ(user_msgs(2), "");
        EXPECT_EQ(flags_of(2), 0);
    }
}

// A move that fails half way through leaves the file as it stands: the
// look is shown, and what was not shown is still in the file (a message
// may come twice; none is lost).
TEST_F(LongFiles, FailedMoveLosesNoMessage) {
    use(2, 2, 1, NF_USER_MSG);
    const Lines lines = numbered_lines(200000);
    bbsfix::BbsTree::write_file(tree->user_msg_path(2), lines.raw);
    HostSys saved = host_sys;
    host_sys.write = [](int fd, const void* buf, size_t n) -> ssize_t {
        static int calls = 0;
        if (++calls == 2) {   // the second piece of the move
            errno = EIO;
            return -1;
        }
        return ::write(fd, buf, n);
    };
    getsmsg(2);
    host_sys = saved;
    std::string shown = without(out(), kMore);
    std::string left = file(tree->user_msg_path(2));
    ASSERT_EQ(left.size(), lines.raw.size()) << "nothing cut";
    size_t taken = shown.size() / (Lines::kLength - 6) * Lines::kLength;
    EXPECT_EQ(shown, lines.shown.substr(0, shown.size()));
    EXPECT_EQ(left.substr(taken), lines.raw.substr(taken)) << "everything not shown is still there, in order";
    EXPECT_EQ(flags_of(2), NF_USER_MSG);
}

// ---------------------------------------------------------------- the door and a sender

// The built door shows a long node message file at its menu prompts, with
// pause prompts in the middle of each look; at those pauses the node tool,
// as another node, appends more messages (so the reader must not hold the
// file while it shows).  Every message arrives once, the old ones first,
// the new ones in the order they were sent.
TEST(LongFilesLive, SenderAppendingWhileTheDoorShowsThem) {
    bbsfix::TreeOptions o = built_tree_options();
    o.nodes = 4;
    o.node = 1;
    o.caller.terminal = bbsfix::Terminal::Plain;
    o.caller.user_number = 1;
    bbsfix::BbsTree tree(o);
    auto tool = [&](const std::vector<std::string>& args) {
        RunSpec spec;
        spec.args = {"--bbs", tree.root()};
        spec.args.insert(spec.args.end(), args.begin(), args.end());
        return run_program(bin_path("bbsnode"), spec).exit_code;
    };
    ASSERT_EQ(tool({"use", "1", "1", "--flags", "nodemsg"}), 0);
    tree.write_door_file("PV1.ADD", "Test Caller\r\nzed@example.org\r\nZed\r\n");
    tree.write_config("TimeZone TZ=UTC0\r\n");
    const int kOld = 3000, kNew = 40;
    std::string old_text;
    for (int n = 1; n <= kOld; n++) {
        char line[80];
        snprintf(line, sizeof line, "\1hOLDMSG-%06d\1n waiting since before the visit\r\n", n);
        old_text += line;
    }
    bbsfix::BbsTree::write_file(tree.node_msg_path(1), old_text);   // about 165 KB: three looks

    LiveDoor door(tree);
    int sent = 0, pauses = 0;
    const std::string last = "NEWMSG-0040";
    for (int i = 0; i < 2000 && door.caller().find(last) == std::string::npos; i++) {
        // A pause inside a look, the end of a look with more to come, or
        // (after a quiet while) the menu prompt after the last look.
        int which = door.wait_for_any({"[Hit a key] ", kMore}, 1500);
        if (which == 0 && sent < kNew && ++pauses % 2 == 0) {
            char text[32];
            snprintf(text, sizeof text, "NEWMSG-%04d", ++sent);
            ASSERT_EQ(tool({"nodemsg", "1", text}), 0) << "appended while the door shows a look";
        }
        door.type("\r");
    }
    ASSERT_EQ(sent, kNew);
    door.type("QQ");   // the first may answer a last pause
    EXPECT_EQ(door.finish(20000), 0);

    std::vector<std::string> want, got;
    for (int n = 1; n <= kOld + kNew; n++) {
        char name[16];
        snprintf(name, sizeof name, n <= kOld ? "OLDMSG-%06d" : "NEWMSG-%04d", n <= kOld ? n : n - kOld);
        want.push_back(name);
    }
    const std::string& seen = door.caller();
    for (size_t at = seen.find("MSG-"); at != std::string::npos; at = seen.find("MSG-", at + 4)) {
        size_t end = at + 4;
        while (end < seen.size() && isdigit(static_cast<unsigned char>(seen[end]))) end++;
        if (at >= 3) got.push_back(seen.substr(at - 3, end - at + 3));
    }
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "every message once and in order";
    EXPECT_EQ(bbsfix::BbsTree::read_file(tree.node_msg_path(1)), "");
    EXPECT_EQ(tree.node(1).flags & NF_NODE_MSG, 0);
}

}  // namespace

namespace {

const std::string kNextVisit = "More messages are waiting: they follow at your next visit.\r\n";

// A flood from another node cannot keep the caller from the door: one
// visit shows four looks at most; the rest waits in the file, its flag up,
// for the next visit, and the caller is told once.
TEST_F(LongFiles, OneVisitShowsABoundedShare) {
    for (const auto& reader : kReaders) {
        SCOPED_TRACE(reader.what);
        messages_visit_reset();
        const Lines lines = numbered_lines(1024 * 1024);
        use(2, 2, 1, flag(reader));
        bbsfix::BbsTree::write_file(path(reader), lines.raw);
        std::string shown;
        CaptureStdout();
        for (int prompt = 0; prompt < 10; prompt++) {
            look(reader);
            shown += out();
        }
        EXPECT_EQ(GetCapturedStdout(), "");
        EXPECT_EQ(count(shown, kMore), 3u);
        EXPECT_EQ(count(shown, kNextVisit), 1u) << "told once";
        const std::string left = file(path(reader));
        EXPECT_GT(left.size(), 0u);
        EXPECT_LE(lines.raw.size() - left.size(), 4u * kMsgShowMax);
        EXPECT_EQ(left, lines.raw.substr(lines.raw.size() - left.size())) << "the rest, in order";
        EXPECT_EQ(flags_of(2) & flag(reader), flag(reader)) << "flag kept for the next visit";

        // The next visit goes on where this one stopped.
        messages_visit_reset();
        look(reader);
        std::string next = out();
        EXPECT_EQ(next.substr(0, 12), lines.shown.substr(without(without(shown, kMore), kNextVisit).size(), 12));
    }
}

// Five looks' worth waiting, each exactly kMsgShowMax bytes ending with a
// line end: one visit shows exactly the first four, whole and in order,
// and leaves the fifth whole in the file, flagged, for the next visit,
// which shows it.
TEST_F(LongFiles, OneVisitShowsExactlyFourFullLooksOfFive) {
    std::vector<std::string> blocks;
    for (int b = 1; b <= 5; b++) {
        std::string block;
        for (int n = 1; block.size() + 2 * Lines::kLength <= static_cast<size_t>(kMsgShowMax); n++) {
            char line[96];
            snprintf(line, sizeof line, "Look %d line %04d %-40s\r\n", b, n, "of plain text");
            block += line;
        }
        block += std::string(kMsgShowMax - block.size() - 2, '-') + "\r\n";
        ASSERT_EQ(block.size(), static_cast<size_t>(kMsgShowMax));
        blocks.push_back(block);
    }
    const std::string first_four = blocks[0] + blocks[1] + blocks[2] + blocks[3];
    for (const auto& reader : kReaders) {
        SCOPED_TRACE(reader.what);
        messages_visit_reset();
        use(2, 2, 1, flag(reader));
        bbsfix::BbsTree::write_file(path(reader), first_four + blocks[4]);
        std::string shown;
        CaptureStdout();
        for (int prompt = 0; prompt < 10; prompt++) {
            look(reader);
            shown += out();
        }
        EXPECT_EQ(GetCapturedStdout(), "");
        EXPECT_EQ(count(shown, kMore), 3u);
        EXPECT_EQ(count(shown, kNextVisit), 1u);
        EXPECT_TRUE(without(without(shown, kMore), kNextVisit) == first_four) << "the first four looks, whole";
        EXPECT_TRUE(file(path(reader)) == blocks[4]) << "the fifth look waits whole";
        EXPECT_EQ(flags_of(2) & flag(reader), flag(reader));

        messages_visit_reset();
        look(reader);
        EXPECT_TRUE(out() == blocks[4]) << "the next visit shows the fifth";
        EXPECT_EQ(file(path(reader)), "");
    }
}

// Ctrl-C at a pause ends the listing of that look; the messages after the
// look stay in the file.
TEST_F(LongFiles, CtrlCAtAPauseEndsTheLook) {
    caller(0, 24);
    const Lines lines = numbered_lines(200000);
    use(2, 2, 1, NF_USER_MSG);
    bbsfix::BbsTree::write_file(tree->user_msg_path(2), lines.raw);
    term.keys("\x03");
    getsmsg(2);
    std::string shown = out();
    EXPECT_NE(shown.find("Line 0000022"), std::string::npos);
    EXPECT_EQ(shown.find("Line 0000100"), std::string::npos) << "the listing went on";
    EXPECT_EQ(flags_of(2) & NF_USER_MSG, NF_USER_MSG);
    EXPECT_EQ(file(tree->user_msg_path(2)).substr(0, 14), "\1hLine 0001093") << "the next look waits";
}

}  // namespace

namespace {

// Looks ended with Ctrl-C (at their first pause) use up the visit's share
// all the same; the note that the rest follows at the next visit, which
// the stopped output could not show, comes at the next prompt, once.
TEST_F(LongFiles, NextVisitNoteAfterLooksEndedWithCtrlC) {
    for (const auto& reader : kReaders) {
        SCOPED_TRACE(reader.what);
        messages_visit_reset();
        caller(0, 24);
        use(2, 2, 1, flag(reader));
        bbsfix::BbsTree::write_file(path(reader), numbered_lines(5 * kMsgShowMax).raw);
        std::string shown;
        for (int prompt = 0; prompt < 7; prompt++) {
            aborted = 0;   // as each pass of the screen begins
            term.keys("\x03");
            look(reader);
            shown += out();
            while (term.pending()) host_key();
        }
        EXPECT_EQ(count(shown, kNextVisit), 1u);
        EXPECT_EQ(flags_of(2) & flag(reader), flag(reader)) << "flag kept for the next visit";
    }
}

}  // namespace
