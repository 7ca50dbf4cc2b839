// Terminal keys and answers over a slow link, and bytes that never end a
// sequence, at every prompt, on the fake clock: a sequence whose bytes
// drip in, or whose answer is split with a gap anywhere in it, is still
// one key press that picks, deletes, answers and types nothing; a
// sequence that never ends cannot keep the caller past the time limit or
// the inactivity limit, and a hang-up in the middle of one ends the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ctlseq.h"
#include "tests/keys/prompt_fixture.h"

namespace {

using SlowLink = PromptTest;

// The fake clock's start (FakeTerminal's default).
constexpr int64_t kStartMs = 1700000000 * 1000LL;

struct Seq {
    const char* name;
    std::string bytes;
};

// Keys and answers that do nothing at any prompt (the editing keys of a VT
// terminal act in the line editor, but not on an empty line).
const std::vector<Seq>& kinds() {
    static const std::vector<Seq> all = {
        {"Up", "\033[A"},
        {"Up in application mode", "\033OA"},
        {"F1", "\033OP"},
        {"Shift-F1 of an old terminal", "\033O2P"},
        {"Home", "\033[1~"},
        {"Insert", "\033[2~"},
        {"Delete", "\033[3~"},
        {"End", "\033[4~"},
        {"Page Down", "\033[6~"},
        {"F12", "\033[24~"},
        {"Ctrl-Left", "\033[1;5D"},
        {"cursor position", "\033[2;1R"},
        {"window size", "\033[8;24;80t"},
        {"cursor style", "\033[5 q"},
        {"device attributes", "\033[?62;1;2;6;7;8;9;15;22c"},
    };
    return all;
}

// The keys that end the prompt when nothing came before them.
std::string plain_answer(const Prompt& p) { return (p.answer.empty() ? "k" : p.answer) + "x"; }

// Bytes due one after another, gap_ms apart, the first gap_ms from now.
void drip(FakeTerminal& t, const std::string& bytes, int64_t gap_ms) {
    for (unsigned char b : bytes) t.key_after(gap_ms, b);
}

TEST_F(SlowLink, SequencesDrippingInAtEveryPrompt) {
    for (int gap : {90, 100, 500}) {
        for (const Prompt& p : prompts()) {
            Outcome plain = on_keys(p, plain_answer(p), nullptr, Next::AsAPrompt);
            for (const Seq& s : kinds()) {
                SCOPED_TRACE(std::string(p.name) + ", " + s.name + ", a byte every " + std::to_string(gap) + " ms");
                Outcome got = on_keys(p, "", [&](FakeTerminal& t) { drip(t, s.bytes + p.answer + "x", gap); },
                                      Next::AsAPrompt);
                EXPECT_TRUE(got == plain) << got.result << " / " << got.shown;
                EXPECT_EQ(got.next, 'x');
            }
        }
    }
}

// A terminal's answer cut in two at every byte, the second part after a
// gap: shorter or longer than a lone Escape's wait, up to almost a second.
TEST_F(SlowLink, AnswersSplitAtEveryByte) {
    const std::vector<Seq> answers = {
        {"cursor position", "\033[2;1R"},
        {"window size", "\033[8;24;80t"},
        {"device attributes", "\033[?1;2c"},
        {"F12", "\033[24~"},
        {"F1", "\033OP"},
    };
    for (int gap : {50, 130, 300, 900}) {
        for (const Prompt& p : prompts()) {
            Outcome plain = on_keys(p, plain_answer(p), nullptr, Next::AsAPrompt);
            for (const Seq& a : answers) {
                for (size_t cut = 1; cut < a.bytes.size(); cut++) {
                    SCOPED_TRACE(std::string(p.name) + ", " + a.name + ", " + std::to_string(gap) + " ms after byte " +
                                 std::to_string(cut));
                    Outcome got = on_keys(p, a.bytes.substr(0, cut), [&](FakeTerminal& t) {
                        std::string rest = a.bytes.substr(cut) + p.answer + "x";
                        for (size_t i = 0; i < rest.size(); i++)
                            t.key_after(i == 0 ? gap : 0, static_cast<unsigned char>(rest[i]));
                    }, Next::AsAPrompt);
                    EXPECT_TRUE(got == plain) << got.result << " / " << got.shown;
                }
            }
        }
    }
}

// The cut-off of an unfinished sequence: its rest, later than a lone
// Escape's wait but within the long wait, belongs to it; after the long
// wait it is keys of its own (here the 2 picks entry 2).
TEST_F(SlowLink, TheLongWaitEndsAnUnfinishedSequence) {
    const Prompt& menu = prompts().front();
    const struct {
        int64_t gap_ms;
        std::string result;
    } cases[] = {
        {kCtlSeqLoneWaitMs + 1, number('Q')},
        {(kCtlSeqLoneWaitMs + kCtlSeqWaitMs) / 2, number('Q')},
        {kCtlSeqWaitMs, number('Q')},
        {kCtlSeqWaitMs + 1, number('2')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap_ms);
        Outcome got = on_keys(menu, "\033[", [&](FakeTerminal& t) {
            t.key_after(c.gap_ms, '2');
            t.keys(";1RQx");
        });
        EXPECT_EQ(got.result, c.result);
    }
}

// A line with text shown to be replaced at the first key (autoclear): a
// Right key dripping in keeps the text, as at once, and types nothing.
TEST_F(SlowLink, RightKeyDrippingInAtAnAutoclearLine) {
    for (int gap : {0, 100, 500}) {
        SCOPED_TRACE(gap);
        const Prompt line = {"autoclear line", "", [] {
                                 char text[21] = "old";
                                 int n = getstr(text, 20, K_LINE | K_PRESET | K_AUTOCLEAR);
                                 return number(n) + ":" + text;
                             }};
        Outcome got = on_keys(line, "", [&](FakeTerminal& t) { drip(t, "\033[Cx\r", gap); });
        EXPECT_EQ(got.result, "4:oldx");
    }
    // The Escape read by the prompt before, its [ late at the line's first key.
    const Prompt after_a_prompt = {"autoclear line after a key", "", [] {
                                       if (getkey(0) == 27) drop_key_sequence();
                                       char text[21] = "old";
                                       int n = getstr(text, 20, K_LINE | K_PRESET | K_AUTOCLEAR);
                                       return number(n) + ":" + text;
                                   }};
    Outcome got = on_keys(after_a_prompt, "\033", [&](FakeTerminal& t) { drip(t, "[Cx\r", 500); });
    EXPECT_EQ(got.result, "4:oldx");
}

// One sequence lasts kCtlSeqMaxMs at most: bytes that keep it going past
// the bound are dropped as they come, and what follows them is a key.
TEST_F(SlowLink, ASequenceHasABoundInTime) {
    const Prompt& menu = prompts().front();
    // The bound ends the sequence: a final byte after it ends nothing.
    Outcome got = on_keys(menu, "\033[", [&](FakeTerminal& t) {
        for (int64_t at = 100; at <= kCtlSeqMaxMs + 2000; at += 100) t.key_after(100, '1');
        t.key_after(100, 'R');
        t.key_after(100, 'Q');
        t.key_after(0, 'x');
    });
    EXPECT_EQ(got.result, number('Q'));
    EXPECT_EQ(got.next, 'x');
    // A byte of no sequence after the bound is a key again (typed into a
    // line), and the limits saw no key press in the dropped bytes.
    const Prompt& line = prompts().back();
    got = on_keys(line, "\033[", [&](FakeTerminal& t) {
        for (int64_t at = 100; at <= kCtlSeqMaxMs + 500; at += 100) t.key_after(100, '1');
        t.key_after(100, static_cast<unsigned char>('\xe9'));
        t.key_after(100, '\r');
        t.key_after(0, 'x');
    });
    EXPECT_EQ(got.result, "1:\xe9");
    EXPECT_EQ(got.next, 'x');

    // The pause, whose key press is the sequence, goes on at the bound
    // while the bytes still come.
    int64_t returned_ms = 0;
    const Prompt timed_pause = {"pause", "", [&] {
                                    pause();
                                    returned_ms = host_now_ms();
                                    return std::string("paused");
                                }};
    got = on_keys(timed_pause, "\033[", [&](FakeTerminal& t) {
        for (int64_t at = 100; at <= 3 * kCtlSeqMaxMs; at += 100) t.key_after(100, '1');
        t.key_after(100, 'R');
        t.key_after(0, 'x');
    });
    EXPECT_EQ(got.result, "paused");
    EXPECT_EQ(got.next, 'x');
    EXPECT_GE(returned_ms - kStartMs, kCtlSeqMaxMs);
    EXPECT_LE(returned_ms - kStartMs, kCtlSeqMaxMs + 100);
}

// Bytes that never end a sequence, one every 100 ms for ten minutes, at
// every prompt: the time limit and the inactivity limit end the run on
// time, with their last words; nothing is picked or typed.
TEST_F(SlowLink, AnEndlessSequenceEndsAtTheLimits) {
    const std::vector<Seq> endless = {
        {"ESC [ and digits", "\033[" + std::string(6000, '1')},
        {"ESC [ and blanks", "\033[" + std::string(6000, ' ')},
        {"ESC O and digits", "\033O" + std::string(6000, '2')},
    };
    const struct {
        const char* limit;
        long time_left, inactive_s, idle_before_ms;
        const char* words;
        long ends_after_s;  // from the caller's start
    } limits[] = {
        {"8 seconds left", 8, 300, 0, "Time's up.", 8},
        {"an hour left, 180 s inactivity", 3600, 180, 0, "Inactive too long.", 180},
        {"an hour left, idle 170 s first", 3600, 180, 170000, "Inactive too long.", 180},
    };
    for (const auto& l : limits) {
        long worst = 0;
        for (const Prompt& p : prompts()) {
            for (const Seq& s : endless) {
                SCOPED_TRACE(std::string(p.name) + ", " + s.name + ", " + l.limit);
                Outcome got = on_keys(p, "", [&](FakeTerminal& t) {
                    timeleft = static_cast<uint16_t>(l.time_left);
                    sec_timeout = static_cast<uint16_t>(l.inactive_s);
                    t.end_of_input_when_empty(false);
                    t.key_after(l.idle_before_ms, static_cast<unsigned char>(s.bytes[0]));
                    drip(t, s.bytes.substr(1), 100);
                });
                EXPECT_EQ(got.code, 0);
                EXPECT_NE(got.shown.find(l.words), std::string::npos) << got.shown.substr(0, 200);
                // At the pause the sequence, cut off by its bound, is the key press.
                EXPECT_EQ(got.result, p.answer.empty() ? "paused" : "");
                long outlived = static_cast<long>(got.ended_ms / 1000 - starttime) - l.ends_after_s;
                worst = std::max(worst, outlived);
                EXPECT_LE(outlived, 1) << "seconds past the limit";
            }
        }
        std::printf("[ figure   ] %s: longest past the limit under a dripping sequence: %ld s\n", l.limit, worst);
    }
    timeleft = 3600;
    sec_timeout = 300;
}

// A hang-up while a sequence drips in ends the run as carrier loss, at
// once, with nothing picked or typed.
TEST_F(SlowLink, AHangUpWhileASequenceDripsIn) {
    for (const Prompt& p : prompts()) {
        for (const char* cut : {"\033[8;24", "\033O", "\033[?62;1;2"}) {
            SCOPED_TRACE(std::string(p.name) + ", " + (cut + 1));
            Outcome got = on_keys(p, "", [&](FakeTerminal& t) { drip(t, cut, 100); });
            EXPECT_EQ(got.code, 0);
            // At the pause the cut-off sequence is the key press.
            EXPECT_EQ(got.result, p.answer.empty() ? "paused" : "");
            EXPECT_LE(got.ended_ms - kStartMs, static_cast<int64_t>(strlen(cut)) * 100 + kCtlSeqLoneWaitMs);
        }
    }
}

}  // namespace
