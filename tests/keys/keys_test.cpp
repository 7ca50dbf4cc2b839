// Key input: the key ring, the key poll, getkey's filters and limits,
// getkeys, waits, Ctrl-C and the hot keys with their saved lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bounded.h"
#include "tests/support/door_terminal.h"

namespace {

class Keys : public DoorTerminalTest {
protected:
    // Reads keys with getkey until the program ends; returns them.
    std::string read_until_exit(uint16_t mode, int* code) {
        // The loop has no way out of its own. When the input runs out getkey ends the run,
        // exit_code_of turns that into a code, and the keys gathered so far survive because the
        // string lives outside the lambda.
        std::string got;
        *code = exit_code_of([&] {
            for (;;) got.push_back(getkey(mode));
        });
        return got;
    }
};

// ---------------------------------------------------------------- scan codes, ring

TEST(ExtendedKeys, ScanCodesBecomeEditorKeys) {
    // A key of 0 means that the scan code has no editor key. Some results equal a control key:
    // Down gives 13, the same as Return.
    struct { unsigned char scan; char key; const char* name; } cases[] = {
        {0x47, 2, "Home"}, {0x48, 30, "Up"}, {0x4B, 29, "Left"}, {0x4D, 6, "Right"},
        {0x4F, 5, "End"}, {0x50, 13, "Down"}, {0x52, 31, "Insert"}, {0x53, 127, "Delete"},
        {0x49, 0, "Page Up"}, {0x51, 0, "Page Down"}, {0x3B, 0, "F1"}, {0x00, 0, "none"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extended_key(c.scan), c.key);
    }
}

TEST_F(Keys, PushedKeysComeFirstAndInOrder) {
    term.keys("T");
    std::string pushed;
    // One key short of the ring's 256 positions, since ends that meet mean an empty ring. The T
    // waits at the terminal and must come after all of them.
    for (int k = 0; k < 255; k++) pushed.push_back(static_cast<char>('a' + k % 26));
    for (char c : pushed) ungetkey(c);
    std::string got;
    for (int k = 0; k < 255; k++) got.push_back(inkey(0));
    EXPECT_EQ(got, pushed);
    EXPECT_EQ(inkey(0), 'T');
}

TEST_F(Keys, RingWrapsAround) {
    // Three rounds of 200 keys move the ends 600 places through 256 positions, so they wrap twice
    // and a round's keys lie across the seam.
    for (int round = 0; round < 3; round++) {
        for (int k = 0; k < 200; k++) ungetkey(static_cast<char>('0' + k % 10));
        for (int k = 0; k < 200; k++) ASSERT_EQ(inkey(0), '0' + k % 10);
    }
    EXPECT_LT(keybuftop, 256);
    EXPECT_EQ(keybuftop, keybufbot);
}

TEST_F(Keys, BurstBeyondTheRingIsReadWhole) {
    // Keys from the caller do not pass through the ring: any burst is read.
    std::string burst;
    for (int k = 0; k < 2000; k++) burst.push_back(static_cast<char>('A' + k % 26));
    term.keys(burst);
    int code;
    EXPECT_EQ(read_until_exit(0, &code), burst);
    EXPECT_EQ(code, 0);
}

// ---------------------------------------------------------------- every byte

TEST_F(Keys, EveryByteValue) {
    std::string all;
    for (int b = 0; b < 256; b++) all.push_back(static_cast<char>(b));
    term.keys(all);
    int code;
    std::string got = read_until_exit(0, &code);
    // 0 is no key, line feed is always ignored, 16, 21 and 30 are hot keys
    // (swallowed before the session data names a control directory).
    std::string want;
    for (int b = 1; b < 256; b++)
        if (b != 10 && b != 16 && b != 21 && b != 30) want.push_back(static_cast<char>(b));
    // Of the 256 bytes 251 come back. Escape is among them: plain getkey passes it on, while
    // sequences are dropped at the prompts.
    EXPECT_EQ(got, want);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out(), "");
}

// ---------------------------------------------------------------- filters

TEST_F(Keys, GetkeyFilters) {
    // The expected key is unsigned and getkey's result is cast to match, as a plain char may be
    // negative for bytes from 0x80 up.
    struct { const char* name; uint16_t mode; std::string keys; unsigned char want; } cases[] = {
        {"digits: letter and space ignored", K_DIGITS, "a 5", '5'},
        {"digits: backspace passes", K_DIGITS, "a\b", '\b'},
        {"digits: return passes", K_DIGITS, "x\r", '\r'},
        {"digits: high bytes pass", K_DIGITS, "a\x80", 0x80},
        {"digits: DEL passes", K_DIGITS, "a\x7f", 0x7f},
        {"letters: digits and punctuation ignored", K_LETTERS, "1 ;x", 'x'},
        {"letters: control keys pass", K_LETTERS, "9\x1b", 0x1b},
        {"upper", K_UPPER, "q", 'Q'},
        {"upper leaves high bytes", K_UPPER, "\xe4", 0xe4},
        {"upper leaves punctuation", K_UPPER, "{", '{'},
        {"line feed always ignored", 0, "\n\nk", 'k'},
        {"no flags", 0, "a", 'a'},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTerminal t;
        t.keys(c.keys);
        EXPECT_EQ(static_cast<unsigned char>(getkey(c.mode)), c.want);
        // The ignored keys are used up, not left for the next read.
        EXPECT_EQ(t.pending(), 0u);
    }
}

// ---------------------------------------------------------------- getkeys

struct GetkeysCase {
    const char* name;
    const char* keys;
    // Above 0, the largest number that can be typed. At 0, numbers and Return are off; at -1,
    // digits count only as keys of the set and Return still answers.
    int16_t max;
    std::string script;
    // 0x8000 plus the number for a number, the upper-cased key for a key of the set, 0 for Return
    // or Ctrl-C. So 20 gives 0x8014 and 32767 gives 0xFFFF.
    int result;
    std::string bytes;
};

// A number ends by itself once no further digit could fit. With a maximum of 20, a 2 waits because
// 20 is possible, a 3 ends at once because 30 is not, and a 5 after the 2 is ignored because 25 is
// too large. With 32767, typing 327697 drops the 9, as 32769 is over, and the 7 then completes
// 32767.
const GetkeysCase kGetkeys[] = {
    {"QA/5: 3 ends at once", "QA", 5, "3", 0x8003, "3\r\n"},
    {"QA/5: letter of the set", "qa", 5, "a", 'A', "A\r\n"},
    {"QA/5: leading 0 and 6 ignored", "QA", 5, "06\r", 0, "\r\n"},
    {"QA/5: return alone", "QA", 5, "\r", 0, "\r\n"},
    {"QA/5: 5 fits", "QA", 5, "5", 0x8005, "5\r\n"},
    {"20: 2 waits, 0 ends", "QA", 20, "20", 0x8014, "20\r\n"},
    {"20: 5 after 2 ignored", "QA", 20, "25\r", 0x8002, "2\r\n"},
    {"20: backspace takes a digit", "QA", 20, "2\b\b3", 0x8003, "2\b \b3\r\n"},
    {"20: set letters off after a digit", "QA", 20, "1qa\r", 0x8001, "1\r\n"},
    {"20: high bytes ignored", "QA", 20, "\xe9q", 'Q', "Q\r\n"},
    {"-1: digits are keys of the set", "BMAEDOQH123456789", -1, "5", '5', "5\r\n"},
    {"-1: other digit, high byte, return", "123456789", -1, "0\xe9\r", 0, "\r\n"},
    {"0: numbers and return off", "QA", 0, "5\r\xe9q", 'Q', "Q\r\n"},
    {"0: high byte of the set", "Q\xe9", 0, "\xe9", 0xe9, "\xe9\r\n"},
    {"Ctrl-C", "QA", 5, "\x03", 0, ""},
    {"cursor keys pick no command", "BMAEDOQH123456789", -1, "\033[D\033[A\033OB\033[1;5H\033[3~q", 'Q', "Q\r\n"},
    {"digits of a sequence are no number", "QA", 20, "\033[15~\033[2;3~2\r", 0x8002, "2\r\n"},
    {"Escape then a key at once: the key", "QA", 0, "\033q", 'Q', "Q\r\n"},
    {"Escape, [ and a control byte: the control", "QA", 5, "\033[1\r", 0, "\r\n"},
    {"largest maximum", "QA", 32767, "327697", 0xFFFF, "32767\r\n"},
    {"large maximum, ninth digit does not wrap", "QA", 32767, "32769\r", 0x8000 | 3276, "3276\r\n"},
};

TEST_F(Keys, Getkeys) {
    for (const GetkeysCase& c : kGetkeys) {
        SCOPED_TRACE(c.name);
        // The Ctrl-C case leaves this set, and any key reads as Ctrl-C while it is.
        aborted = 0;
        FakeTerminal t;
        t.keys(c.script);
        char keys[40];
        // getkeys upper-cases its set in place, so it needs a writable copy of the literal.
        copy_field(keys, c.keys);
        EXPECT_EQ(getkeys(keys, c.max), c.result);
        EXPECT_EQ(t.out, c.bytes);
        EXPECT_EQ(t.pending(), 0u);
    }
}

TEST_F(Keys, LoneEscapeAtACommandPromptLosesNoLaterKey) {
    term.keys("\033");
    // The silence of a second ends the wait for the rest of a sequence. The a is then a key of its
    // own and not part of the Escape.
    term.key_after(1000, 'a');
    char keys[] = "QA";
    EXPECT_EQ(getkeys(keys, 0), 'A');
}

TEST_F(Keys, GetkeysUpperCasesItsSetAndResetsTheAttribute) {
    caller(UM_ANSI | UM_COLOR);
    attr(0x0E);
    // out() hands over what was written so far and empties it, so this call drops the output of
    // the set-up.
    out();
    term.keys("h");
    char keys[] = "bmh";
    EXPECT_EQ(getkeys(keys, 9), 'H');
    EXPECT_STREQ(keys, "BMH");
    // The attribute is reset after the echoed key and before the line end.
    EXPECT_EQ(out(), "H\033[0m\r\n");
}

// ---------------------------------------------------------------- time limits

class Limits : public Keys {
protected:
    void SetUp() override {
        Keys::SetUp();
        sec_warn = 120;
        sec_timeout = 180;
        starttime = static_cast<int32_t>(host_time());
        timeleft = 3600;
        user_level = 10;
        // An empty queue now means a silent caller and not a hang-up, so the limits are what ends
        // the run. Time is the terminal's own, so the minutes cost no real waiting.
        term.end_of_input_when_empty(false);
    }
};

// The five bells ring at 120 seconds and are not repeated in the 60 seconds that follow before the
// end.
TEST_F(Limits, BellsOnceThenInactiveTooLong) {
    int64_t t0 = term.now_ms;
    EXPECT_EQ(exit_code_of([] { getkey(0); }), 0);
    EXPECT_EQ(out(), "\a\a\a\a\a\r\nInactive too long.\r\n");
    EXPECT_GE(term.now_ms - t0, 180000);
    EXPECT_LT(term.now_ms - t0, 181000);
}

TEST_F(Limits, IdleTimeCountsFromEachCall) {
    // The key comes after the warning at 120 seconds but before the end at 180. The next call gets
    // its full 180 seconds again, and its own bells.
    term.key_after(150000, 'x');
    EXPECT_EQ(getkey(0), 'x');
    EXPECT_EQ(out(), "\a\a\a\a\a");
    int64_t t1 = term.now_ms;
    EXPECT_EQ(exit_code_of([] { getkey(0); }), 0);
    EXPECT_GE(term.now_ms - t1, 180000);
    EXPECT_EQ(out(), "\a\a\a\a\a\r\nInactive too long.\r\n");
}

TEST_F(Limits, IgnoredKeyDoesNotRestartTheClock) {
    int64_t t0 = term.now_ms;
    // A letter is dropped in digits mode. Had it restarted the clock, the end would come at 280
    // seconds instead of 180.
    term.key_after(100000, 'a');
    EXPECT_EQ(exit_code_of([] { getkey(K_DIGITS); }), 0);
    EXPECT_LT(term.now_ms - t0, 181000);
}

TEST_F(Limits, TimeUsedUp) {
    struct { const char* name; int8_t level; const char* exempt; std::string bytes; } cases[] = {
        {"ordinary caller", 10, "", "\nTime's up.\n"},
        {"level 89", 89, "AB", "\nTime's up.\n"},
        {"level 90", 90, "", "\a\a\a\a\a\r\nInactive too long.\r\n"},
        {"exempt from the time limit", 10, "AT", "\a\a\a\a\a\r\nInactive too long.\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        bbsio_reset_all();
        FakeTerminal t;
        t.end_of_input_when_empty(false);
        sec_warn = 120;
        sec_timeout = 180;
        starttime = static_cast<int32_t>(host_time()) - 100;
        timeleft = 130;
        user_level = c.level;
        copy_field(user_exempt, c.exempt);
        EXPECT_EQ(exit_code_of([] { getkey(0); }), 0);
        EXPECT_EQ(t.out, c.bytes);
    }
}

// The last words of a forced end must not wait behind a pause prompt: on a
// two-line screen every line feed would page, and the prompt's key read
// would test the same limit again, without end.
TEST_F(Limits, ForcedEndIsNeverHeldByPaging) {
    struct { const char* name; uint16_t left; std::string bytes; } cases[] = {
        {"time used up", 0, "\nTime's up.\n"},
        {"inactive", 3600, "\a\a\a\a\a\r\nInactive too long.\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        bbsio_reset_all();
        FakeTerminal t;
        t.end_of_input_when_empty(false);
        user_rows = 2;
        sec_warn = 120;
        sec_timeout = 180;
        starttime = static_cast<int32_t>(host_time()) - 1;
        timeleft = c.left;
        EXPECT_EQ(exit_code_of([] { getkey(0); }), 0);
        EXPECT_EQ(t.out, c.bytes);
    }
}

TEST_F(Limits, TimeLeftIsNotTestedWhileKeysCome) {
    // 5000 seconds used of the 10 allowed: the limit is long past, yet a waiting key is returned
    // before it is tested.
    starttime = static_cast<int32_t>(host_time()) - 5000;
    timeleft = 10;
    term.keys("k");
    EXPECT_EQ(getkey(0), 'k');
    EXPECT_EQ(out(), "");
}

TEST_F(Keys, EndOfInputEndsTheRunQuietly) {
    for (uint8_t port : {0, 1}) {
        SCOPED_TRACE(port);
        com_port = port;
        term.keys("a");
        EXPECT_EQ(getkey(0), 'a');
        EXPECT_EQ(exit_code_of([] { getkey(0); }), 0);
        EXPECT_EQ(exit_code_of([] { pause(); }), 0);
        // The pause prompt was written before the end showed; nothing else.
        EXPECT_EQ(out(), "[Hit a key] ");
    }
}

// ---------------------------------------------------------------- yield

TEST_F(Keys, YieldRule) {
    // The editor flag alone turns off the wait of an empty poll; the yield flag or a high node bit
    // brings it back. 0x7FFF has all the low 15 bits set and still does not.
    struct { const char* name; uint16_t mode; uint32_t node; int waits; } cases[] = {
        {"plain poll yields", 0, 0, 1},
        {"editor returns at once", K_INEDITOR, 0, 0},
        {"editor with yield flag", K_INEDITOR | K_YIELD, 0, 1},
        {"editor, node always yields", K_INEDITOR, NM_ALWAYS_YIELD, 1},
        {"editor, any high node bit", K_INEDITOR, 0x40000u, 1},
        {"editor, low node bits", K_INEDITOR, 0x7FFFu, 0},
    };
    // Without this an empty poll would end the run instead of returning 0.
    term.end_of_input_when_empty(false);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        node_misc = c.node;
        int before = term.waits;
        EXPECT_EQ(inkey(c.mode), 0);
        EXPECT_EQ(term.waits - before, c.waits);
    }
}

TEST_F(Keys, EditorKeyReadWaitsForInput) {
    // No busy loop: the read sleeps in waits of one tick until the key.
    for (uint16_t mode : {uint16_t(0), uint16_t(K_INEDITOR)}) {
        SCOPED_TRACE(mode);
        int before = term.waits;
        int64_t t0 = term.now_ms;
        term.key_after(1000, 'k');
        EXPECT_EQ(getkey(mode), 'k');
        EXPECT_EQ(term.now_ms - t0, 1000);
        // 1000 ms is 18 whole ticks of 55 ms, which make 990, and a shorter last wait that the key
        // cuts off. In the editor mode inkey does not wait, so getkey has to do it.
        EXPECT_GE(term.waits - before, 1000 / 55);
        EXPECT_LE(term.waits - before, 1000 / 55 + 1);
    }
}

// ---------------------------------------------------------------- Ctrl-C, waits

TEST_F(Keys, CtrlCSetsAbortedUntilTheNextKeyRead) {
    // The literal is split because the hex escape would otherwise take in the a as another digit.
    term.keys("\x03" "a");
    EXPECT_EQ(getkey(0), 3);
    EXPECT_EQ(aborted, 1);
    ungetkey('z');
    EXPECT_EQ(inkey(0), 3);  // any key reads as Ctrl-C while aborted
    term.end_of_input_when_empty(false);
    // The a from the terminal comes next, not the pushed z: a key pushed while aborted is set does
    // not come back.
    EXPECT_EQ(getkey(0), 'a');
    EXPECT_EQ(aborted, 0);
}

TEST_F(Keys, MswaitTicks) {
    // The counts fit (ms + 45) / 55 in whole numbers, with at least 1 tick and at most the 546 of
    // 30 seconds. So 64 gives 109 / 55 = 1, 65 gives 110 / 55 = 2 and 500 gives 545 / 55 = 9.
    struct { int ms; int ticks; } cases[] = {
        {0, 1}, {10, 1}, {11, 1}, {64, 1}, {65, 2}, {100, 2}, {500, 9}, {2000, 37},
        {30000, 546}, {60000, 546}, {-5, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.ms);
        int64_t before = term.slept_ms;
        mswait(c.ms);
        EXPECT_EQ(term.slept_ms - before, c.ticks * 55);
    }
}

TEST(Cbreakh, SetsAbortedAndGoesOn) {
    aborted = 0;
    EXPECT_EQ(cbreakh(), 1);
    EXPECT_EQ(aborted, 1);
    // The flag is global; left set, it would make the next test's keys read as Ctrl-C.
    aborted = 0;
}

// ---------------------------------------------------------------- hot keys

class HotKeys : public Keys {
protected:
    static int depth;
    static int max_depth;
    // Reading a key inside the screen lets another Ctrl-U open it again one level deeper. At
    // max_depth it returns without reading, so with the default of 1 it uses up no key.
    static void who() {
        depth++;
        bprintf("[WHO%d]", depth);
        if (depth < max_depth) getkey(0);
        depth--;
    }
    static void msg() { bputs("[MSG]"); getkey(0); }
    static void msg_that_exits() { host_exit(0); }

    void SetUp() override {
        Keys::SetUp();
        // The hot keys are served only when a control directory is named; with an empty one they
        // are swallowed.
        copy_field(ctrl_dir, "/bbs/ctrl/");
        hotkey_screens.whos_online = who;
        hotkey_screens.nodemsg = msg;
        // Static, so a value from an earlier test would carry over.
        depth = 0;
        max_depth = 1;
    }
};
int HotKeys::depth;
int HotKeys::max_depth;

TEST_F(HotKeys, WhosOnlineOverAWaitingKeyRead) {
    caller(UM_ANSI | UM_COLOR);
    rputs("\r\n");
    attr(0x0E);
    bputs("Pick: ");
    attr(0x02);
    out();
    lncntr = 5;
    term.keys("\x15" "k");
    EXPECT_EQ(getkey(0), 'k');
    // The line is replayed in the attribute it started with.
    // The line ends in attribute 7 (not the green in force).
    EXPECT_EQ(out(), "\033[0m\r\n[WHO1]\r\n" "\033[1m\033[33mPick: \033[0m\033[32m");
    EXPECT_EQ(lncntr, 0);
    EXPECT_EQ(slcnt, 0);
}

TEST_F(HotKeys, NodeMessageKeys) {
    struct { std::string keys; std::string bytes; } cases[] = {
        {"\x10" "x" "k", "\r\n[MSG]\r\nline"},
        {"\x1e" "x" "k", "\r\n[MSG]\r\nline"},
        // Ctrl-P inside the screen is swallowed; Ctrl-U there is served.
        {"\x10\x10" "x" "k", "\r\n[MSG]\r\nline"},
        {"\x10\x15" "x" "k", "\r\n[MSG]\r\n[WHO1]\r\n[MSG]\r\nline"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.keys);
        bbsio_reset_output();
        bbsio_reset_keys();
        caller(0);
        rputs("line");
        out();
        term.keys(c.keys);
        EXPECT_EQ(getkey(0), 'k');
        EXPECT_EQ(out(), c.bytes);
    }
}

TEST_F(HotKeys, SwallowedWithoutControlDirectory) {
    ctrl_dir[0] = 0;
    term.keys("\x10\x15\x1e" "k");
    EXPECT_EQ(getkey(0), 'k');
    EXPECT_EQ(out(), "");
}

TEST_F(HotKeys, NestedBeyondFourSlots) {
    max_depth = 6;
    rputs("line: ");
    out();
    // Five of the six screens read a key to close, as the sixth returns by itself. That takes five
    // of the a's, and the last goes to the outer read.
    term.keys("\x15\x15\x15\x15\x15\x15" "aaaaaa");
    EXPECT_EQ(getkey(0), 'a');
    // Saves five and six keep nothing and their restores redraw nothing.
    EXPECT_EQ(out(), "\r\n[WHO1]\r\n[WHO2]\r\n[WHO3]\r\n[WHO4]\r\n[WHO5]\r\n[WHO6]"
                     "\r\n" "\r\n" "\r\n[WHO3]" "\r\n[WHO2]" "\r\n[WHO1]" "\r\nline: ");
    EXPECT_EQ(slcnt, 0);
}

TEST_F(HotKeys, GuardIsClearedWhenTheScreenEndsTheRun) {
    hotkey_screens.nodemsg = msg_that_exits;
    term.keys("\x10");
    EXPECT_EQ(exit_code_of([] { getkey(0); }), 0);
    hotkey_screens.nodemsg = msg;
    bbsio_reset_keys();
    term.keys("\x10" "x" "k");
    EXPECT_EQ(getkey(0), 'k');
    EXPECT_NE(out().find("[MSG]"), std::string::npos);
}

TEST_F(HotKeys, SaveCopiesAtMostTheLineAndStopsAtAZeroByte) {
    std::string line(600, 'x');
    rputs(line.c_str());  // the copy started again after 512 bytes
    save_line();
    // Of the 600 characters, the 88 written since the copy started again are what is saved.
    EXPECT_EQ(std::string(slbuf[0]), std::string(600 - 512, 'x'));
    outchar('\r');
    outchar('\n');
    rputs("ab");
    outchar(0);
    rputs("cd");
    save_line();
    // What follows the zero byte on the line is not saved, so cd is missing.
    EXPECT_STREQ(slbuf[1], "ab");
    EXPECT_EQ(slcnt, 2);
    out();
    // The last line saved comes back first: ab, then the 88 x's.
    restore_line();
    restore_line();
    restore_line();  // one more than saved: nothing
    EXPECT_EQ(out(), "ab" + std::string(600 - 512, 'x'));
    EXPECT_EQ(slcnt, 0);
}

}  // namespace
