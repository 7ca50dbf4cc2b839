// Caller output: attribute sequences, attribute codes, visible length,
// code stripping, menu lines, paging, the line copy and the column.
#include <gtest/gtest.h>

#include <string>

#include "common/bounded.h"
#include "tests/support/door_terminal.h"

namespace {

// The three kinds of caller: ANSI with colour, ANSI without colour, and no ANSI at all, where
// attributes produce no bytes.
constexpr uint8_t kColour = UM_ANSI | UM_COLOR;
constexpr uint8_t kMono = UM_ANSI;
constexpr uint8_t kPlain = 0;

class Output : public DoorTerminalTest {};

// ---------------------------------------------------------------- attr

struct AttrCase {
    // The from value is put straight into curatr without sending anything, and after is what
    // curatr must hold once attr returns. With monochrome or no ANSI that differs from the
    // attribute asked for.
    const char* name;
    uint8_t misc;
    uint8_t from, to;
    const char* bytes;
    uint8_t after;
};

// Bits 0 to 2 are the foreground, bit 3 intensity, bits 4 to 6 the background and bit 7 blink.
// Intensity and blink can only be cleared by a reset, after which whatever remains is sent again:
// 0x8C to 0x0C gives reset, bold, red. Colour numbers follow the PC order, so 1 is blue (34) and 4
// is red (31). Monochrome maps before comparing: 0x0E becomes 0x0F, and if that is already set
// nothing is sent.
const AttrCase kAttrCases[] = {
    {"first output of an ANSI caller", kColour, 0x00, 0x07, "\033[0m", 0x07},
    {"bright white to normal", kColour, 0x0F, 0x07, "\033[0m", 0x07},
    {"normal to bright yellow on blue", kColour, 0x07, 0x1E, "\033[1m\033[33m\033[44m", 0x1E},
    {"equal attributes", kColour, 0x1E, 0x1E, "", 0x1E},
    {"blink and blue from normal", kColour, 0x07, 0x81, "\033[5m\033[34m", 0x81},
    {"blink off keeps intensity", kColour, 0x8C, 0x0C, "\033[0m\033[1m\033[31m", 0x0C},
    {"intensity off resets first", kColour, 0x0E, 0x06, "\033[0m\033[33m", 0x06},
    {"background back to black", kColour, 0x1F, 0x0F, "\033[40m", 0x0F},
    {"foreground only", kColour, 0x02, 0x05, "\033[35m", 0x05},
    {"every colour number: green", kColour, 0x07, 0x02, "\033[32m", 0x02},
    {"every colour number: cyan on red", kColour, 0x07, 0x43, "\033[36m\033[41m", 0x43},
    {"every colour number: black on magenta", kColour, 0x07, 0x50, "\033[30m\033[45m", 0x50},
    {"every colour number: white on cyan", kColour, 0x07, 0x37, "\033[46m", 0x37},
    {"every colour number: yellow on green", kColour, 0x07, 0x26, "\033[33m\033[42m", 0x26},
    {"monochrome: yellow becomes white", kMono, 0x07, 0x0E, "\033[1m", 0x0F},
    {"monochrome: yellow on blue is black on white", kMono, 0x07, 0x1E, "\033[1m\033[30m\033[47m", 0x78},
    {"monochrome: blue on white", kMono, 0x07, 0x71, "\033[30m\033[47m", 0x70},
    {"monochrome: already mapped", kMono, 0x0F, 0x0E, "", 0x0F},
    {"no ANSI: nothing at all", kPlain, 0x00, 0x1E, "", 0x00},
    {"no ANSI: not even normal", kPlain, 0x00, 0x07, "", 0x00},
};

TEST_F(Output, AttrSendsOnlyWhatChanged) {
    for (const AttrCase& c : kAttrCases) {
        SCOPED_TRACE(c.name);
        user_misc = c.misc;
        curatr = c.from;
        attr(c.to);
        EXPECT_EQ(out(), c.bytes);
        EXPECT_EQ(curatr, c.after);
    }
}

// An abort silences attr and bputs, and curatr must stay as it was because the terminal did not
// change either. rputs still writes.
TEST_F(Output, AttrAndBputsDoNothingWhileAborted) {
    caller(kColour);
    aborted = 1;
    attr(0x1E);
    bputs("text");
    EXPECT_EQ(out(), "");
    EXPECT_EQ(curatr, 0x07);
    rputs("raw");
    EXPECT_EQ(out(), "raw");
}

// Attribute sequences are stored in the line copy like text. latr keeps the attribute in force
// before the first byte of the line, so it stays 0x07 although the line opens with a change to
// yellow.
TEST_F(Output, AttrSequencesGoIntoTheLineCopy) {
    caller(kColour);
    rputs("\r\n");
    attr(0x0E);
    EXPECT_EQ(std::string(lbuf, lbuflen), "\033[1m\033[33m");
    EXPECT_EQ(latr, 0x07);
}

// ---------------------------------------------------------------- bputs and codes

struct CodeCase {
    const char* name;
    uint8_t misc;
    uint8_t start;
    std::string text;
    std::string bytes;
    uint8_t after;
};

// After "abc" the cursor is in column 4, and 80 - 4 = 76 blanks fill columns 4 to 79. Column 80 is
// left alone, and the same number of backspaces returns to the start.
const std::string kClearToEnd76 = std::string(76, ' ') + std::string(76, '\b');

// A Ctrl-A takes the next byte as its code, and an unknown code is swallowed with it. Bytes from
// 0x7F up move right by their value less 0x7F: 0x83 is 131 - 127 = 4 columns and 0xFF is 128. Some
// literals are split because "\14" would be a single octal character and "\x83b" would read the b
// as a hex digit. White after another colour gives a reset instead of 37, since the result is the
// normal attribute.
const CodeCase kCodeCases[] = {
    {"capital Z ends the text", kColour, 7, "A\1ZB", "A", 7},
    {"small z is a code without action", kColour, 7, "A\1zB", "AB", 7},
    {"lone Ctrl-A at the end", kColour, 7, "AB\1", "AB", 7},
    {"literal Ctrl-A", kPlain, 0, "x\1Ay", "x\1y", 0},
    {"backspace, return, line feed", kPlain, 0, "a\1<\1[\1]", "a\b\r\n", 0},
    {"unknown code", kColour, 7, "a\1xb\1@c", "abc", 7},
    {"red then high", kColour, 7, "\1r\1hX", "\033[31m\033[1mX", 0x0C},
    {"letters are case-insensitive", kColour, 7, "\1R\1H", "\033[31m\033[1m", 0x0C},
    {"every foreground letter", kColour, 7, "\1k\1b\1g\1c\1r\1m\1y\1w",
     "\033[30m\033[34m\033[32m\033[36m\033[31m\033[35m\033[33m\033[0m", 7},
    {"every background digit", kColour, 7, "\1" "1\1" "2\1" "3\1" "4\1" "5\1" "6\1" "7\1" "0",
     "\033[41m\033[42m\033[43m\033[44m\033[45m\033[46m\033[47m\033[0m", 7},
    {"background keeps foreground and intensity", kColour, 0x0E, "\1" "4", "\033[44m", 0x1E},
    {"blink", kColour, 7, "\1i", "\033[5m", 0x87},
    {"normal", kColour, 0x1E, "\1n", "\033[0m", 7},
    {"dash resets intensity", kColour, 0x0F, "\1-", "\033[0m", 7},
    {"dash leaves a plain colour", kColour, 0x02, "\1-", "", 0x02},
    {"underscore leaves intensity", kColour, 0x0F, "\1_", "", 0x0F},
    {"underscore resets a background", kColour, 0x1F, "\1_", "\033[0m", 7},
    {"no ANSI: colour codes write nothing", kPlain, 0, "\1r\1hX", "X", 0},
    {"clear to end of line, ANSI", kColour, 7, "\1>", "\033[K", 7},
    {"clear to end of line without ANSI", kPlain, 0, "abc\1>", "abc" + kClearToEnd76, 0},
    {"clear to end of line past column 80", kPlain, 0, std::string(85, 'x') + "\1>",
     std::string(85, 'x'), 0},
    {"cursor right, ANSI", kColour, 7, "a\1\x83" "b", "a\033[4Cb", 7},
    {"cursor right by 0, ANSI", kColour, 7, "\1\x7f", "\033[0C", 7},
    {"cursor right without ANSI", kPlain, 0, "a\1\x83" "b", "a    b", 0},
    {"cursor right by 128", kPlain, 0, "\1\xff", std::string(128, ' '), 0},
    {"clear screen, ANSI", kColour, 7, "\1l", "\033[2J\033[H", 7},
    {"clear screen without ANSI", kPlain, 0, "\1L", "\f", 0},
};

TEST_F(Output, BputsInterpretsAttributeCodes) {
    for (const CodeCase& c : kCodeCases) {
        SCOPED_TRACE(c.name);
        // The column must start again at 1 for every case, because the blanks written by clear to
        // end of line depend on it.
        fresh();
        user_misc = c.misc;
        curatr = c.start;
        bputs(c.text.c_str());
        EXPECT_EQ(out(), c.bytes);
        EXPECT_EQ(curatr, c.after);
    }
}

// The code sets the count of lines back to zero without any output, which puts off the next page
// prompt.
TEST_F(Output, LineCounterCode) {
    caller(kPlain, 24);
    bputs("a\r\nb\r\n");
    EXPECT_EQ(lncntr, 2);
    bputs("\1q");
    EXPECT_EQ(lncntr, 0);
}

// A tick is 55 ms, so the codes wait 110, 495 and 2035 ms. The time is read from the test
// terminal's clock, which lets the check be exact.
TEST_F(Output, DelayCodesWaitTheirTicks) {
    struct { const char* text; int64_t ms; } cases[] = {
        {"\1,", 2 * 55}, {"\1;", 9 * 55}, {"\1.", 37 * 55},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        int64_t before = term.now_ms;
        bputs(c.text);
        EXPECT_EQ(term.now_ms - before, c.ms);
    }
}

// The prompt is 12 characters with its trailing space, and all of them are erased before the text
// goes on. The key is used up by the pause.
TEST_F(Output, PauseCodeWaitsForAKey) {
    caller(kPlain, 24);
    term.keys("x");
    bputs("a\1pb");
    EXPECT_EQ(out(), "a[Hit a key] " + erase(12) + "b");
    EXPECT_EQ(term.pending(), 0u);
}

// ---------------------------------------------------------------- printf forms

TEST_F(Output, PrintfFormsAndTheFormattingLimit) {
    caller(kColour);
    // The result is the formatted length with codes included: "\1hab-42" is 7 bytes, though only 5
    // characters are visible. rprintf sends the code bytes as they are.
    EXPECT_EQ(bprintf("%s-%d", "\1hab", 42), 7);
    EXPECT_EQ(out(), "\033[1mab-42");
    EXPECT_EQ(rprintf("%s", "\1hab"), 4);
    EXPECT_EQ(out(), "\1hab");

    // A text that does not fit 1024 bytes is cut at 1023, never overrun.
    std::string big(3000, 'x');
    // The result is the length the full text would have had, not the number of bytes sent, so a
    // caller cannot use it as an index into the cut text.
    EXPECT_EQ(rprintf("%s", big.c_str()), 3000);
    EXPECT_EQ(out(), std::string(1023, 'x'));

    // Codes at the limit: the cut leaves a lone Ctrl-A as the last byte,
    // which ends the text.
    curatr = 0x07;
    // Two letters and 510 codes make 2 + 1020 = 1022 bytes, so the last Ctrl-A is byte 1023 and
    // its h is cut off. Red is sent once, as the repeats change nothing, and curatr ends at 0x04
    // and not 0x0C.
    std::string codes = "xy";
    for (int k = 0; k < 510; k++) codes += "\1r";
    codes += "\1h";  // the h falls after byte 1023
    EXPECT_EQ(bprintf("%s", codes.c_str()), 1024);
    EXPECT_EQ(out(), "xy\033[31m");
    EXPECT_EQ(curatr, 0x04);
}

// ---------------------------------------------------------------- bstrlen, stripattr

TEST(Bstrlen, CountsVisibleCharacters) {
    struct { std::string text; uint16_t len; } cases[] = {
        {"\1c\1hAB\r\n", 2},
        {"A\tB", 3},
        {"", 0},
        {"AB\1", 2},
        {"\f\x80\xff", 2},
        {"\1\1x", 1},
        {"\x1b[0m", 4},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bstrlen(c.text.c_str()), c.len);
    }
}

// The count covers every code found, kept or dropped: in "\1rAB\1xC" the r stays, the x goes, and
// the result is 2. A lone Ctrl-A at the end is removed and counted too.
TEST(Stripattr, DropsCodesTheEditorDoesNotKeep) {
    struct { std::string in; std::string out; int count; } cases[] = {
        {"\1rAB\1xC", "\1rABC", 2},
        {"AB\1", "AB", 1},
        {"plain", "plain", 0},
        {"\1-\1" "0\1" "7\1b\1C\1g\1h\1i\1k\1l\1m\1n\1p\1q\1r\1w\1y\1_",
         "\1-\1" "0\1" "7\1b\1C\1g\1h\1i\1k\1l\1m\1n\1p\1q\1r\1w\1y\1_", 18},
        {"a\1zb\1>c\1,d\1Ae\1Sf\1\x90g", "abcdefg", 6},
        {"\1\1x", "x", 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in);
        char buf[100];
        copy_field(buf, c.in.c_str());
        EXPECT_EQ(stripattr(buf), c.count);
        EXPECT_EQ(std::string(buf), c.out);
    }
}

TEST(Stripattr, LongTextIsHandledWhole) {
    // Longer than the 81 characters the editor ever passes: still no
    // overrun, and the whole text is cleaned.
    std::string in, want;
    // Each round has one code to drop and one to keep, hence 200 codes in all, while the text
    // shrinks from 700 to 500 bytes.
    for (int k = 0; k < 100; k++) {
        in += "ab\1xc\1r";
        want += "abc\1r";
    }
    std::string buf = in;
    EXPECT_EQ(stripattr(&buf[0]), 200);
    // The text was shortened in place, so the string object still has its old size. Going through
    // c_str() compares only up to the new terminator.
    EXPECT_EQ(std::string(buf.c_str()), want);
}

// ---------------------------------------------------------------- mnemonics

const char kMenu[] = "~Beginning, ~More, ~Add, ~Delete, ~Edit, Address ~1-~9, ~Other, ~Help or ~Quit";

// A tilde marks the next character as a key, shown in brackets when there is no ANSI. A tilde with
// nothing after it is printed as it is.
TEST_F(Output, MnemonicsWithoutAnsi) {
    caller(kPlain);
    mnemonics(kMenu);
    EXPECT_EQ(out(), "(B)eginning, (M)ore, (A)dd, (D)elete, (E)dit, Address (1)-(9), (O)ther, (H)elp or (Q)uit");
    mnemonics("end~");
    EXPECT_EQ(out(), "end~");
}

TEST_F(Output, MnemonicsWithAnsi) {
    caller(kColour);
    mnemonics(kMenu);
    // Going up to bright white only adds to green, while coming back has to clear the intensity,
    // so the low sequence starts with a reset and sets green again.
    const std::string hi = "\033[1m\033[37m", lo = "\033[0m\033[32m";
    auto key = [&](const char* k) { return hi + k + lo; };
    EXPECT_EQ(out(), "\033[32m" + key("B") + "eginning, " + key("M") + "ore, " + key("A") + "dd, " +
                         key("D") + "elete, " + key("E") + "dit, Address " + key("1") + "-" + key("9") +
                         ", " + key("O") + "ther, " + key("H") + "elp or " + key("Q") + "uit\033[0m");
    EXPECT_EQ(curatr, 0x07);
}

// Only tildes have a meaning here; a Ctrl-A code reaches the terminal as raw bytes.
TEST_F(Output, MnemonicsDoNotInterpretCodes) {
    caller(kPlain);
    mnemonics("a\1rb");
    EXPECT_EQ(out(), "a\1rb");
}

// ---------------------------------------------------------------- paging

TEST_F(Output, TwentyThirdLineFeedPausesAndRestoresTheAttribute) {
    caller(kColour, 24);
    attr(0x03);
    out();
    term.keys("k");
    for (int n = 0; n < 22; n++) bputs("line\r\n");
    // The waiting key is still there after 22 lines, which shows that no pause has read it.
    EXPECT_EQ(term.pending(), 1u);  // no prompt yet
    out();
    bputs("last\r\n");
    EXPECT_EQ(out(), "last\r\n\033[31m\033[1m[Hit a key] " + erase(12) + "\033[0m\033[36m");
    EXPECT_EQ(term.pending(), 0u);
    EXPECT_EQ(curatr, 0x03);
    EXPECT_EQ(lncntr, 0);
}

TEST_F(Output, ScreenLengths) {
    // Below two lines paging is off; otherwise a prompt after rows-1 lines.
    struct { int8_t rows; int prompts; } cases[] = {
        {0, 0}, {1, 0}, {-5, 0}, {2, 300}, {24, 13}, {127, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.rows);
        fresh();
        caller(kPlain, c.rows);
        term.keys(std::string(300, ' '));
        for (int n = 0; n < 300; n++) bputs("x\r\n");
        std::string o = out();
        int prompts = 0;
        for (size_t at = o.find("[Hit a key]"); at != std::string::npos; at = o.find("[Hit a key]", at + 1))
            prompts++;
        EXPECT_EQ(prompts, c.prompts);
        // Keys that no prompt used are drained after the check, so they cannot answer prompts of
        // the next case.
        term.take_output();
        while (term.pending()) host_key();
    }
}

// The form feed goes out before the prompt, unlike cls, which pauses first and clears afterwards.
// Either way the screen counts as being at the top with no lines pending.
TEST_F(Output, FormFeedAfterTenLinesPauses) {
    caller(kPlain, 24);
    for (int n = 0; n < 10; n++) bputs("x\r\n");
    out();
    term.keys("k");
    outchar('\f');
    EXPECT_EQ(out(), "\f\r\n[Hit a key] " + erase(12));
    EXPECT_EQ(tos, 1);
    EXPECT_EQ(lncntr, 0);
    EXPECT_EQ(lbuflen, 0);
}

TEST_F(Output, FormFeedAfterOneLineDoesNotPause) {
    caller(kPlain, 24);
    bputs("x\r\n");
    out();
    outchar('\f');
    EXPECT_EQ(out(), "\f");
}

// A pause needs more than one pending line and a cursor not already marked as at the top. With
// ANSI the prompt's colour is undone by a reset before the clear sequence.
TEST_F(Output, ClsPausesFirstWhenLinesArePending) {
    struct { const char* name; uint8_t misc; int lines; bool top; std::string bytes; } cases[] = {
        {"ANSI, lines pending", kColour, 5, false, "\r\n\033[31m\033[1m[Hit a key] " + erase(12) + "\033[0m\033[2J\033[H"},
        {"ANSI, one line", kColour, 1, false, "\033[2J\033[H"},
        {"ANSI, at the top", kColour, 5, true, "\033[2J\033[H"},
        {"no ANSI, lines pending", kPlain, 5, false, "\r\n[Hit a key] " + erase(12) + "\f"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        caller(c.misc, 24);
        for (int n = 0; n < c.lines; n++) bputs("x\r\n");
        // Set after the lines are written, so that the line counter is high and tos alone has to
        // prevent the pause.
        if (c.top) tos = 1;
        out();
        term.keys("k");
        cls();
        EXPECT_EQ(out(), c.bytes);
        EXPECT_EQ(tos, 1);
        EXPECT_EQ(lncntr, 0);
        while (term.pending()) host_key();
    }
}

// ---------------------------------------------------------------- line copy, column

TEST_F(Output, LineCopyKeepsTheCurrentLine) {
    caller(kColour);
    rputs("\r\n");
    attr(0x0E);
    rputs("abc\b");
    EXPECT_EQ(std::string(lbuf, lbuflen), "\033[1m\033[33mab");
    rputs("\r\n");
    EXPECT_EQ(lbuflen, 0);
    attr(0x02);  // reset then green: first bytes of the new line
    rputs("x");
    // The new line began while yellow was in force, so latr is 0x0E and the change to green is
    // part of the copy.
    EXPECT_EQ(latr, 0x0E);
    EXPECT_EQ(std::string(lbuf, lbuflen), "\033[0m\033[32mx");
}

// A full copy is emptied and filled again instead of sliding along: after 1000 bytes it holds the
// last 1000 - 512 = 488, from offset 512 on.
TEST_F(Output, LineCopyStartsAgainAfter512Bytes) {
    caller(kPlain);
    std::string text;
    for (int k = 0; k < 1000; k++) text += static_cast<char>('a' + k % 26);
    rputs(text.c_str());
    EXPECT_EQ(lbuflen, 1000 - 512);
    EXPECT_EQ(std::string(lbuf, lbuflen), text.substr(512));
    rputs("\f");
    EXPECT_EQ(lbuflen, 0);
}

TEST_F(Output, ColumnFollowsTheBytesWritten) {
    struct { std::string text; int col; } cases[] = {
        {"", 1}, {"abc", 4}, {"abc\b", 3}, {"\b\b", 1}, {"abc\r", 1},
        {"abc\n", 4}, {"ab\fc", 2}, {"a\a\x1b", 2}, {"\x80\xff", 3},
        // The door's colours and cursor moves take no column.
        {"a\x1b[1;37;44mb", 3}, {"\x1b[0m\x1b[5D", 1}, {"a\x1b[Kbc", 4},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        output_column_reset();
        rputs(c.text.c_str());
        EXPECT_EQ(output_column(), c.col);
    }
}

// ---------------------------------------------------------------- questions

TEST_F(Output, YesNoQuestions) {
    struct { const char* name; bool yes_default; const char* keys; std::string tail; int result; } cases[] = {
        {"yesno n", true, "n", "No\r\n", 0},
        {"yesno return", true, "\r", "Yes\r\n", 1},
        {"yesno ignores other keys", true, "xq y", "Yes\r\n", 1},
        {"noyes return", false, "\r", "No\r\n", 1},
        {"noyes y", false, "y", "Yes\r\n", 0},
        {"noyes N", false, "N", "No\r\n", 1},
        // Ctrl-C: the answer is No, and it is not shown while aborted.
        {"yesno Ctrl-C", true, "\x03", "", 0},
        {"noyes Ctrl-C", false, "\x03", "", 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A Ctrl-C case ends with the session aborted, and bputs writes nothing in that state, so
        // the following case needs a fresh one.
        fresh();
        caller(kPlain);
        term.keys(c.keys);
        int r = c.yes_default ? yesno("Save") : noyes("Save");
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(out(), std::string(c.yes_default ? "Save (Y/n) ? " : "Save (y/N) ? ") + c.tail);
        EXPECT_EQ(term.pending(), 0u);
    }
}

// Once aborted is set, attr does nothing, so the prompt's light red stays in curatr and the cyan
// from before is not restored.
TEST_F(Output, CtrlCAtThePauseLeavesThePrompt) {
    caller(kColour, 24);
    attr(0x03);
    out();
    term.keys("\x03");
    pause();
    EXPECT_EQ(out(), "\033[31m\033[1m[Hit a key] ");
    EXPECT_EQ(aborted, 1);
    EXPECT_EQ(curatr, 0x0C);
}

// Colour comes before intensity here, the order of two separate codes, whereas a single attr call
// sends intensity first. The answer only changes the foreground, and bright white stays in force
// after it.
TEST_F(Output, YesNoPromptColours) {
    caller(kColour);
    term.keys("y");
    yesno("Go on");
    EXPECT_EQ(out(), "\033[34m\033[1mGo on (Y/n) ? \033[37mYes\r\n");
}

}  // namespace
