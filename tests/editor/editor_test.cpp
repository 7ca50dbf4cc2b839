// The line editor: what each key does to the line, the bytes it writes,
// word wrap into the next line, the start-up flags, hot keys and the
// limits of the call in the middle of a line, and bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bounded.h"
#include "tests/support/door_terminal.h"

namespace {

// Both flags together, since the expected bytes of the ANSI cases hold colour codes as well as
// cursor moves.
constexpr uint8_t kAnsi = UM_ANSI | UM_COLOR;
constexpr uint8_t kPlain = 0;

// Cursor keys as the editor receives them.
const std::string kLeft = "\x1d", kRight = "\x06", kHome = "\x02", kEnd = "\x05";
// DEL acts on the byte under the cursor, but at the end of the line it erases backwards: "abc"
// with two DELs leaves "a".
const std::string kIns = "\x1f", kDel = "\x7f";

// A test queues keys with edit(), then compares text() with the line and out() with the bytes
// sent. out() yields what was written since it was last called, so a test that makes several calls
// must take the output after each call, or throw it away.
class Editor : public DoorTerminalTest {
protected:
    // The caller's buffer is exactly maxlen + 1 bytes on the heap, so that
    // the sanitizer sees any write beyond it.
    std::vector<char> buf;
    // Starts at a value outside the 0 to maxlen range that the tests expect of getstr.
    int ret = -1;

    // Runs one getstr call from start to end. The keys are queued first because getstr reads until
    // the line is finished; keys that run out earlier count as end of input and end the program,
    // so they must finish the line themselves, by return, Ctrl-C, Ctrl-V, a word wrap or
    // K_EXITEMPTY. The preset is copied in whatever the mode and cut to maxlen bytes; a case that
    // wants it edited must also pass K_PRESET.
    int edit(const std::string& keys, int maxlen, uint16_t mode, const char* preset = "") {
        buf.assign(static_cast<size_t>(maxlen) + 1, 0);
        copy_bounded(buf.data(), buf.size(), preset);
        term.keys(keys);
        ret = getstr(buf.data(), maxlen, mode);
        return ret;
    }
    // Reads up to the first NUL. Colour codes stay in the text, so "\x01r" counts as two bytes of
    // the line and of its length.
    std::string text() const { return std::string(buf.data()); }
};

// ---------------------------------------------------------------- what keys do

struct EditCase {
    const char* name;
    uint8_t misc;
    uint16_t mode;
    // Longest line in bytes, without the closing NUL. getstr caps it at 81, so with 200 the buffer
    // has 201 bytes but a hundred typed keys still give 81.
    int maxlen;
    const char* preset;
    // Some literals are split, as in "\x18" "d\r", because a hex escape takes in all hex digits
    // that follow: unsplit, the d would become part of the number.
    std::string keys;
    // Kept apart from the line because the two can differ: Ctrl-C returns 0 while the buffer still
    // holds "keep".
    int ret;
    std::string line;
};

const EditCase kEdits[] = {
    {"typing", kAnsi, 0, 10, "", "abc\r", 3, "abc"},
    {"insert mode", kAnsi, 0, 10, "", "abc" + kLeft + kLeft + kIns + "X\r", 4, "aXbc"},
    {"insert into a full line loses its last byte", kAnsi, 0, 5, "", "abcde" + kHome + kIns + "X\r", 5, "Xabcd"},
    {"overwrite without insert", kAnsi, 0, 10, "", "abc" + kLeft + kLeft + "X\r", 3, "aXc"},
    {"Ctrl-W once", kAnsi, 0, 20, "", "one two\x17\r", 4, "one "},
    {"Ctrl-W twice", kAnsi, 0, 20, "", "one two\x17\x17\r", 0, ""},
    {"Ctrl-W without ANSI", kPlain, 0, 20, "", "one two\x17\r", 4, "one "},
    {"Ctrl-W inside the line", kAnsi, 0, 20, "", "one two" + kLeft + kLeft + "\x17\r", 6, "one wo"},
    {"TAB at 0", kAnsi, 0, 20, "", "\t\r", 4, "    "},
    {"TAB at 2", kAnsi, 0, 20, "", "ab\t\r", 4, "ab  "},
    {"TAB at maxlen", kAnsi, 0, 4, "", "abcd\t\r", 4, "abcd"},
    {"TAB stops at maxlen", kAnsi, 0, 6, "", "abcd\t\r", 6, "abcd  "},
    {"TAB in insert mode", kAnsi, 0, 20, "", "abc" + kHome + kIns + "\t\r", 7, "    abc"},
    {"word caps", kAnsi, K_WORDCAPS, 30, "", "mary-ann o'neil\r", 15, "Mary-Ann O'neil"},
    {"word caps lowers the rest", kAnsi, K_WORDCAPS, 30, "", "JOHN_SMITH.JR\r", 13, "John_Smith.Jr"},
    {"digits only, three at most", kAnsi, K_DIGITS, 3, "", "1a2b34\r", 3, "123"},
    {"upper", kPlain, K_UPPER, 10, "", "abc\r", 3, "ABC"},
    {"backspace at the end", kPlain, 0, 10, "", "abc\b\r", 2, "ab"},
    {"backspace inside", kAnsi, 0, 10, "", "abc" + kLeft + kLeft + "\b\r", 2, "bc"},
    {"backspace at the start", kAnsi, 0, 10, "", "abc" + kHome + "\b\r", 3, "abc"},
    {"delete", kAnsi, 0, 10, "", "abc" + kHome + kDel + "\r", 2, "bc"},
    {"DEL at the end erases backwards", kAnsi, 0, 10, "", "abc" + kDel + kDel + "\r", 1, "a"},
    {"DEL at the end without ANSI", kPlain, 0, 10, "", "abc" + kDel + "\r", 2, "ab"},
    {"DEL at the start of an empty line", kAnsi, 0, 10, "", kDel + "a\r", 1, "a"},
    {"Ctrl-D", kAnsi, 0, 20, "", "one two" + kHome + "\x04\r", 3, "two"},
    {"Ctrl-X", kAnsi, 0, 20, "", "abc" + kLeft + "\x18" "d\r", 1, "d"},
    {"Ctrl-X without ANSI", kPlain, 0, 20, "", "abc\x18" "d\r", 1, "d"},
    {"Ctrl-Y", kAnsi, 0, 20, "", "abcdef" + kLeft + kLeft + kLeft + "\x19\r", 3, "abc"},
    {"Ctrl-N", kAnsi, 0, 20, "", "one two" + kHome + "\x0eX\r", 7, "one Xwo"},
    {"Ctrl-backslash", kAnsi, 0, 20, "", "one two\x1cX\r", 7, "one Xwo"},
    {"Home and End", kAnsi, 0, 20, "", "abc" + kHome + "X" + kEnd + "d\r", 4, "Xbcd"},
    {"cursor keys without ANSI do nothing", kPlain, 0, 20, "", "abc" + kLeft + kHome + "X\r", 4, "abcX"},
    {"ESC then x types x", kAnsi, 0, 20, "", "a\x1bx\r", 2, "ax"},
    {"ESC [ A does nothing", kAnsi, 0, 20, "", "a\x1b[A\r", 1, "a"},
    {"ESC [ D moves left", kAnsi, 0, 20, "", "ab\x1b[DX\r", 2, "aX"},
    {"ESC [ C moves right", kAnsi, 0, 20, "", "ab\x1b[D\x1b[CX\r", 3, "abX"},
    {"long sequence dropped", kAnsi, 0, 20, "", "a\x1b[1;5A\r", 1, "a"},
    {"VT keys end in ~, dropped with it", kAnsi, 0, 20, "",
     "a\x1b[5~\x1b[6~\x1b[9~\x1b[10~\x1b[0~\x1b[33~b\r", 2, "ab"},
    // The editing keys of VT terminals are the line editor's own.
    {"VT Home and End", kAnsi, 0, 20, "", "abc\x1b[1~X\x1b[4~d\r", 4, "Xbcd"},
    {"VT Home and End, second form", kAnsi, 0, 20, "", "abc\x1b[7~X\x1b[8~d\r", 4, "Xbcd"},
    {"CSI Home and End", kAnsi, 0, 20, "", "abc\x1b[HX\x1b[Fd\r", 4, "Xbcd"},
    {"SS3 Home and End", kAnsi, 0, 20, "", "abc\x1bOHX\x1bOFd\r", 4, "Xbcd"},
    {"VT Insert reaches insert mode", kAnsi, 0, 20, "", "abc\x1b[1~\x1b[2~X\r", 4, "Xabc"},
    {"VT Insert twice leaves it", kAnsi, 0, 20, "", "abc\x1b[1~\x1b[2~\x1b[2~X\r", 3, "Xbc"},
    {"VT Delete under the cursor", kAnsi, 0, 20, "", "abc\x1b[1~\x1b[3~\r", 2, "bc"},
    {"VT Delete inside", kAnsi, 0, 20, "", "abcd" + kLeft + kLeft + "\x1b[3~\r", 3, "abd"},
    {"VT Delete at the end deletes nothing", kAnsi, 0, 20, "", "abc\x1b[3~\x1b[3~\r", 3, "abc"},
    {"VT keys with a parameter are not the keys", kAnsi, 0, 20, "", "abc\x1b[1;5~\x1b[3;2~X\r", 4, "abcX"},
    {"VT keys without ANSI do nothing", kPlain, 0, 20, "", "abc\x1b[1~\x1b[3~\x1b[2~X\r", 4, "abcX"},
    {"function keys with two digits", kAnsi, 0, 20, "", "a\x1b[15~\x1b[24~\x1b[11~b\r", 2, "ab"},
    {"modified keys", kAnsi, 0, 20, "", "a\x1b[3;5~\x1b[1;2H\x1b[5;3~b\r", 2, "ab"},
    {"every final byte ends a sequence", kAnsi, 0, 20, "", "a\x1b[@\x1b[`\x1b[{\x1b[200~\x1b[Zb\r", 2, "ab"},
    {"sequence ended by a byte that is no part of one", kAnsi, 0, 20, "", "a\x1b[5\xe9\r", 2, "a\xe9"},
    {"intermediate bytes belong to the sequence", kAnsi, 0, 20, "", "a\x1b[5 qb\r", 2, "ab"},
    {"terminal answers: device attributes, cursor, size, modes", kAnsi, 0, 40, "",
     "a\x1b[?62;1;2;6;7;8;9;15;22c\x1b[24;80R\x1b[8;24;80t\x1b[?25h\x1b[>0;95;0c\x1b[=1c\x1b[<0;3;4Mb\r", 2, "ab"},
    {"a sequence of any length", kAnsi, 0, 20, "", "a\x1b[" + std::string(100000, '1') + "Yb\r", 2, "ab"},
    {"SS3: F1-F4 and application cursor keys", kAnsi, 0, 20, "", "ab\x1bOP\x1bOQ\x1bOR\x1bOS\x1bOA\x1bOB\x1bOH\x1bOF\x1bODX\r", 2, "aX"},
    {"SS3 right", kAnsi, 0, 20, "", "ab\x1bOD\x1bOD\x1bOCX\r", 2, "aX"},
    {"SS3 with a modifier", kAnsi, 0, 20, "", "a\x1bO2Pb\r", 2, "ab"},
    {"ESC O then a blank: the blank is typed", kAnsi, 0, 20, "", "a\x1bO b\r", 3, "a b"},
    {"ESC O then a blank without ANSI", kPlain, 0, 20, "", "a\x1bO b\r", 3, "a b"},
    {"Ctrl-Left is not Left", kAnsi, 0, 20, "", "ab\x1b[1;5DX\r", 3, "abX"},
    {"a sequence without ANSI: dropped, no move", kPlain, 0, 20, "", "ab\x1b[DX\x1b[?25h\x1bOP\r", 3, "abX"},
    {"ESC then x without ANSI types x", kPlain, 0, 20, "", "a\x1bx\r", 2, "ax"},
    {"control keys not in the table", kAnsi, 0, 20, "", "a\x0b\x0c\x0f\x11" "b\r", 2, "ab"},
    {"high bytes are typed", kAnsi, 0, 20, "", "\xe9\x80\r", 2, "\xe9\x80"},
    {"Ctrl-G needs message text", kAnsi, 0, 20, "", "a\x07" "b\r", 2, "ab"},
    {"Ctrl-G in message text", kAnsi, K_MSGTEXT, 20, "", "a\x07" "b\r", 3, "a\x07" "b"},
    {"Ctrl-A needs message text", kAnsi, 0, 20, "", "\x01r\r", 1, "r"},
    {"codes kept and dropped", kAnsi, K_MSGTEXT, 20, "", "\x01rA\x01xB\r", 6, "\x01rAB"},
    {"Ctrl-A too near the end", kAnsi, K_MSGTEXT, 5, "", "abc\x01r\r", 4, "abcr"},
    {"preset text is edited", kAnsi, K_PRESET, 10, "abc", "d\r", 4, "abcd"},
    {"preset cut to maxlen", kAnsi, K_PRESET, 3, "abcdef", "\r", 3, "abc"},
    {"autoclear: printable key", kAnsi, K_PRESET | K_AUTOCLEAR, 10, "old", "n\r", 1, "n"},
    {"autoclear: Right keeps", kAnsi, K_PRESET | K_AUTOCLEAR, 10, "old", kRight + "x\r", 4, "oldx"},
    {"autoclear: space erases, not typed", kAnsi, K_PRESET | K_AUTOCLEAR, 10, "old", " \r", 0, ""},
    {"autoclear: DEL erases", kAnsi, K_PRESET | K_AUTOCLEAR, 10, "old", kDel + "a\r", 1, "a"},
    {"autoclear: return keeps", kAnsi, K_PRESET | K_AUTOCLEAR, 10, "old", "\r", 3, "old"},
    {"autoclear: TAB keeps, dropped", kAnsi, K_PRESET | K_AUTOCLEAR, 10, "old", "\tz\r", 4, "oldz"},
    {"Ctrl-C leaves the buffer", kAnsi, K_PRESET, 10, "keep", "ab\x03", 0, "keep"},
    {"Ctrl-C at the autoclear key", kAnsi, K_PRESET | K_AUTOCLEAR, 10, "keep", "\x03", 0, "keep"},
    {"Ctrl-V centres", kAnsi, 0, 20, "", "abcd\x16", 12, "        abcd"},
    {"Ctrl-V on a full line", kAnsi, 0, 4, "", "abcd\x16", 4, "abcd"},
    {"Ctrl-V with codes is cut to maxlen", kAnsi, K_MSGTEXT, 10, "", "\x01rabcdefgh\x16", 10, " \x01rabcdefg"},
    {"exit when empty", kAnsi, K_EXITEMPTY | K_PRESET, 10, "keep", "\b\b\b\b", 0, "keep"},
    {"exit when empty after any key", kAnsi, K_EXITEMPTY, 10, "", "\x12", 0, ""},
    {"exit when empty does not stop typing", kAnsi, K_EXITEMPTY, 10, "", "ab\r", 2, "ab"},
    {"maxlen above 81 is 81", kAnsi, 0, 200, "", std::string(100, 'x') + "\r", 81, std::string(81, 'x')},
    {"maxlen 0", kAnsi, 0, 0, "", "abc\r", 0, ""},
    {"line feed ignored", kAnsi, 0, 10, "", "a\nb\r", 2, "ab"},
};

// Checks the result and the line only; the bytes sent are the business of BytesWritten.
TEST_F(Editor, Keys) {
    for (const EditCase& c : kEdits) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset state, so that nothing an earlier case typed or set can
        // decide a later one.
        fresh();
        user_misc = c.misc;
        EXPECT_EQ(edit(c.keys, c.maxlen, c.mode, c.preset), c.ret);
        EXPECT_EQ(text(), c.line);
        // A key left over means getstr returned too early, which the line alone might not show.
        EXPECT_EQ(term.pending(), 0u);
    }
}

// ---------------------------------------------------------------- bytes written

struct BytesCase {
    const char* name;
    uint8_t misc;
    uint16_t mode;
    int maxlen;
    const char* preset;
    std::string keys;
    // The complete output of the call, from the field bar or preset to the line end, compared for
    // equality: an extra or repeated code fails the case too.
    std::string bytes;
};

// The insert case, step by step: "abc" and two Lefts put the cursor at column 1. The marker is
// drawn 79 columns to the right between a cursor save and restore. "bbc" then shifts the tail by
// one cell, ESC[3D goes back to column 1 and X fills the gap. Return redraws "aXbc" from column 0,
// clears the rest and steps back 2 to column 2. Without ANSI there is no clear code, so Ctrl-R on
// "abc" blanks with 76 spaces, up to 79 cells, and backs over them.
const BytesCase kBytes[] = {
    {"field bar", kAnsi, K_LINE, 35, "", "ab\r",
     "\033[1m\033[44m" + std::string(35, ' ') + "\033[35D" "ab" "\033[0m" "\r\n"},
    {"field bar without ANSI", kPlain, K_LINE, 35, "", "ab\r", "ab\r\n"},
    {"insert mode and its marker", kAnsi, 0, 10, "", "abc" + kLeft + kLeft + kIns + "X\r",
     "abc\033[D\033[D" "\033[s\033[79C\033[5m\033[1m\xb0\033[0m\033[u" "bbc\033[3DX"
     "\b\baXbc\033[K\033[2D" "\r\n"},
    {"insert off redraws", kAnsi, 0, 10, "", "ab" + kLeft + kIns + kIns + "\r",
     "ab\033[D" "\033[s\033[79C\033[5m\033[1m\xb0\033[0m\033[u" "\bab\033[K\033[1D" "\r\n"},
    {"insert at the end does nothing", kAnsi, 0, 10, "", "ab" + kIns + "\r", "ab\r\n"},
    {"insert reaching the last cell", kAnsi, 0, 3, "", "ab" + kLeft + kIns + kEnd + "X\r",
     "ab\033[D" "\033[s\033[79C\033[5m\033[1m\xb0\033[0m\033[u" "\033[1C"
     " \033[1D" "  \b\b" "X" "\r\n"},
    {"insert inside, then at the end", kAnsi, 0, 3, "", "ab" + kLeft + kIns + kEnd + kLeft + "X\r",
     "ab\033[D" "\033[s\033[79C\033[5m\033[1m\xb0\033[0m\033[u" "\033[1C\033[D"
     "bb\033[2D" "X" "\b\baXb\033[K\033[1D\r\n"},
    {"Ctrl-W at the end", kAnsi, 0, 20, "", "one two\x17\r", "one two" + erase(3) + "\r\n"},
    {"Ctrl-W inside", kAnsi, 0, 20, "", "one two" + kLeft + kLeft + "\x17\r",
     "one two\033[D\033[D" "\b" "wo" " " "\033[3D" "\r\n"},
    {"backspace inside", kAnsi, 0, 10, "", "abc" + kLeft + kLeft + "\b\r",
     "abc\033[D\033[D" "\b" "bc" " " "\033[3D" "\r\n"},
    {"delete", kAnsi, 0, 10, "", "abc" + kHome + kDel + "\r", "abc\033[3D" "bc" " " "\033[3D" "\r\n"},
    {"Ctrl-D", kAnsi, 0, 20, "", "one two" + kHome + "\x04\r",
     "one two\033[7D" "    " "\033[4D" "two" "    " "\033[7D" "\r\n"},
    {"Ctrl-X", kAnsi, 0, 20, "", "abc" + kLeft + "\x18\r", "abc\033[D" " " + erase(3) + "\r\n"},
    {"Ctrl-Y", kAnsi, 0, 20, "", "ab" + kLeft + "\x19\r", "ab\033[D\033[s\033[K\033[u\r\n"},
    {"Ctrl-N and Ctrl-backslash", kAnsi, 0, 20, "", "one two" + kHome + "\x0e\x1c\r",
     "one two\033[7D\033[4C\033[4D\r\n"},
    {"Ctrl-R, ANSI", kAnsi, 0, 20, "", "abc" + kLeft + "\x12\r", "abc\033[D" "\b\babc\033[K\033[1D" "\r\n"},
    {"Ctrl-R without ANSI", kPlain, 0, 20, "", "abc\x12\r",
     "abc\b\b\babc" + std::string(76, ' ') + std::string(76, '\b') + "\r\n"},
    {"TAB", kPlain, 0, 20, "", "a\t\r", "a   \r\n"},
    {"word caps echo", kPlain, K_WORDCAPS, 20, "", "aB c\r", "Ab C\r\n"},
    {"Ctrl-V", kAnsi, 0, 20, "", "abcd\x16", "abcd\b\b\b\b        abcd\r\n"},
    {"Ctrl-V with the field bar", kAnsi, K_LINE | K_NOLINEEND, 8, "", "ab\x16",
     "\033[1m\033[44m" + std::string(8, ' ') + "\033[8D" "ab\b\b   ab\033[0m\r\n"},
    {"Ctrl-V in message text", kAnsi, K_MSGTEXT, 8, "", "ab\x16", "ab\b\b   ab\033[K\033[3D\r\n"},
    {"codes shown at the end", kAnsi, K_MSGTEXT, 20, "", "\x01rA\r", "\x01rA\b\b\b\033[31mA\033[K\r\n"},
    {"no line end", kAnsi, K_NOLINEEND, 20, "", "ab\r", "ab"},
    {"Ctrl-C", kAnsi, K_LINE, 5, "", "ab\x03",
     "\033[1m\033[44m     \033[5D" "ab\r\n"},
    {"Ctrl-C in message text", kAnsi, K_MSGTEXT, 20, "", "ab\x03", "ab\r"},
    {"preset", kAnsi, K_PRESET, 10, "abc", "\r", "abc\033[K\r\n"},
    {"preset in a field", kAnsi, K_PRESET | K_LINE, 4, "abc", "\r",
     "\033[1m\033[44m    \033[4Dabc\033[0m\r\n"},
    {"autoclear, typed key", kAnsi, K_PRESET | K_AUTOCLEAR, 10, "old", "n\r",
     "\033[34m\033[47mold\033[0m" + erase(3) + "n\r\n"},
    {"autoclear, Right", kAnsi, K_PRESET | K_AUTOCLEAR, 10, "old", kRight + "\r",
     "\033[34m\033[47mold\033[0m\b\b\bold\r\n"},
    {"exit when empty writes no line end", kAnsi, K_EXITEMPTY | K_LINE, 3, "", "a\b",
     "\033[1m\033[44m   \033[3D" "a\b \b"},
};

TEST_F(Editor, BytesWritten) {
    for (const BytesCase& c : kBytes) {
        SCOPED_TRACE(c.name);
        fresh();
        caller(c.misc);
        edit(c.keys, c.maxlen, c.mode, c.preset);
        // Must follow edit() directly, as out() covers everything written since it was last taken.
        EXPECT_EQ(out(), c.bytes);
        EXPECT_EQ(term.pending(), 0u);
    }
}

// 0x07 is foreground 7 on background 0. If the field's blue background stayed set, whatever the
// door prints next would be painted in it.
TEST_F(Editor, FieldBarEndsInNormalAttribute) {
    caller(kAnsi);
    edit("x\r", 35, K_LINE);
    EXPECT_EQ(curatr, 0x07);
}

// The first call ends with insert mode still on. The second types X at the start of "abc":
// overwriting gives "Xbc", while a mode carried over would give "Xabc".
TEST_F(Editor, InsertModeStartsOffInEveryCall) {
    caller(kAnsi);
    edit("abc" + kHome + kIns + "\r", 10, 0);
    out();
    edit("abc" + kHome + "X\r", 10, 0);
    EXPECT_EQ(text(), "Xbc");
}

// ---------------------------------------------------------------- word wrap

TEST_F(Editor, WordWrapCarriesThePartialWord) {
    // Ten bytes, "hello worl", fill the line; the d then forces the break at the space. That space
    // and "worl" are erased from the screen, and "worl" plus the d wait in wordwrap.
    caller(kPlain);
    EXPECT_EQ(edit("hello world", 10, K_WORDWRAP), 5);
    EXPECT_EQ(text(), "hello");
    EXPECT_EQ(out(), "hello worl" + erase(5) + "\r\n");
    EXPECT_STREQ(wordwrap, "world");
    // The carried word is shown and edited without K_PRESET, so "!" lands after "world" and the
    // length is 6. Taking it over empties wordwrap; otherwise the word would turn up again in the
    // following line.
    EXPECT_EQ(edit("!\r", 10, K_WORDWRAP), 6);
    EXPECT_EQ(text(), "world!");
    EXPECT_EQ(out(), "world!\r\n");
    EXPECT_STREQ(wordwrap, "");
}

// With no space to break at, the full line stays as it is and only the eleventh byte moves on, to
// become the start of the next line.
TEST_F(Editor, WordWrapWithoutASpaceInTheSecondHalf) {
    caller(kPlain);
    EXPECT_EQ(edit("abcdefghijk", 10, K_WORDWRAP), 10);
    EXPECT_EQ(text(), "abcdefghij");
    EXPECT_EQ(out(), "abcdefghij\r\n");
    EXPECT_STREQ(wordwrap, "k");
    EXPECT_EQ(edit("\r", 10, K_WORDWRAP), 1);
    EXPECT_EQ(text(), "k");
}

// With maxlen 10 the break needs a space at index 5 or later: "abcde fghij" breaks, while "abcd
// efghij", with its space at index 4, is kept to ten bytes and carries only "j". The space at the
// break goes into neither part. Colour codes count as bytes here: in "\x01rabcd fghi" the space is
// at index 6, so 6 is returned.
TEST_F(Editor, WordWrapCases) {
    struct { const char* name; uint16_t mode; std::string keys; int ret; std::string line; std::string carried; } cases[] = {
        {"space at the end completes the line", K_WORDWRAP, "abcdefghij ", 10, "abcdefghij", ""},
        {"space just past half", K_WORDWRAP, "abcde fghij", 5, "abcde", "fghij"},
        {"space before half", K_WORDWRAP, "abcd efghij", 10, "abcd efghi", "j"},
        {"space as the last byte", K_WORDWRAP, "abcdefghi x", 9, "abcdefghi", "x"},
        {"with codes, shown again", K_WORDWRAP | K_MSGTEXT, "\x01rabcd fghi", 6, "\x01rabcd", "fghi"},
        {"no wrap without the flag", 0, "abcdefghijk\r", 10, "abcdefghij", ""},
        {"preset with the carried text", K_WORDWRAP | K_PRESET, "\r", 0, "", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        caller(kAnsi);
        // Text left here by one case would be put in front of the next case's line.
        wordwrap[0] = 0;
        EXPECT_EQ(edit(c.keys, 10, c.mode), c.ret);
        EXPECT_EQ(text(), c.line);
        EXPECT_EQ(std::string(wordwrap), c.carried);
        EXPECT_EQ(term.pending(), 0u);
    }
}

// "wo" and "rldxyz" make 8 bytes for a field of 6, so the end of the preset is lost and the
// carried text is kept whole.
TEST_F(Editor, CarriedTextComesBeforeThePreset) {
    caller(kAnsi);
    copy_field(wordwrap, "wo");
    EXPECT_EQ(edit("\r", 6, K_PRESET, "rldxyz"), 6);
    EXPECT_EQ(text(), "world" "x");
    EXPECT_STREQ(wordwrap, "");
}

// ---------------------------------------------------------------- hot keys, limits

void test_screen() { bputs("\1n\1y[ONLINE]"); }

TEST_F(Editor, HotKeyMidLineRedrawsTheLineAndTypingGoesOn) {
    // Ctrl-U (who is online) and Ctrl-P (a node message) in a coloured
    // input field.
    for (const char* key : {"\x15", "\x10"}) {
        SCOPED_TRACE(key[0] == 0x15 ? "Ctrl-U" : "Ctrl-P");
        fresh();
        caller(kAnsi);
        copy_field(ctrl_dir, "/bbs/ctrl/");
        hotkey_screens.whos_online = test_screen;
        hotkey_screens.nodemsg = test_screen;
        rputs("\r\n");
        attr(0x0B);
        bputs("Note: ");
        out();
        edit(std::string("ab") + key + "c\r", 5, K_LINE);
        EXPECT_EQ(text(), "abc");
        const std::string line = "\033[1m\033[36mNote: \033[37m\033[44m     \033[5Dab";
        // The line ends go out in attribute 7, not in the field's blue,
        // which a scroll at the bottom of the screen would paint across a
        // new row.
        EXPECT_EQ(out(), "\033[37m\033[44m     \033[5Dab"
                         "\033[0m\r\n\033[33m[ONLINE]\033[0m\r\n" + line +
                         "c\r\n");
    }
}

// The line copy starts over when it is full instead of keeping the latest 512 bytes. 600 p's and
// "ab" make 602 bytes, so 90 are left: 88 p's and "ab". The c after them is the echo of the key
// typed next.
TEST_F(Editor, HotKeyAfterAVeryLongLine) {
    caller(kPlain);
    copy_field(ctrl_dir, "/bbs/ctrl/");
    hotkey_screens.whos_online = test_screen;
    rputs(std::string(600, 'p').c_str());
    out();
    edit("ab\x15" "c\r", 10, 0);
    EXPECT_EQ(text(), "abc");
    // Only what the 512-byte line copy still holds comes back.
    EXPECT_EQ(out(), "ab\r\n[ONLINE]\r\n" + std::string(600 - 512, 'p') + "abc\r\n");
}

// getstr does not return here: the program ends with code 0. The two typed bytes must not have
// reached the caller's buffer, just as with Ctrl-C.
TEST_F(Editor, EndOfInputInTheMiddleOfALine) {
    caller(kAnsi);
    buf.assign(11, 0);
    copy_bounded(buf.data(), buf.size(), "keep");
    term.keys("ab");
    EXPECT_EQ(exit_code_of([&] { getstr(buf.data(), 10, K_PRESET); }), 0);
    EXPECT_EQ(text(), "keep");
}

TEST_F(Editor, InactivityInTheMiddleOfALineWithoutBusyWaiting) {
    caller(kPlain);
    sec_warn = 120;
    sec_timeout = 180;
    // Makes an empty key queue mean a silent caller; otherwise the test would end at once as end
    // of input, before any time limit is reached.
    term.end_of_input_when_empty(false);
    term.keys("ab");
    char line[11] = "";
    EXPECT_EQ(exit_code_of([&] { getstr(line, 10, 0); }), 0);
    // The five bells are the warning at 120 seconds, the message comes at 180, and the typed "ab"
    // stays in front of both.
    EXPECT_EQ(out(), "ab\a\a\a\a\a\r\nInactive too long.\r\n");
    // One wait per timer tick, not a poll loop.
    EXPECT_LE(term.waits, 180000 / 55 + 2);
}

// ---------------------------------------------------------------- bad input

TEST_F(Editor, EveryKeyByteInEveryMode) {
    std::string all;
    // Leaves out Ctrl-C, return and Ctrl-V, which would end a line whatever the mode; the single
    // return added below closes the last line.
    for (int b = 0; b < 256; b++)
        if (b != 3 && b != 13 && b != 22) all.push_back(static_cast<char>(b));
    const uint16_t modes[] = {0, K_MSGTEXT, K_WORDWRAP | K_MSGTEXT, K_WORDCAPS | K_LINE, K_UPPER | K_INEDITOR};
    for (uint8_t misc : {kPlain, kAnsi}) {
        for (uint16_t mode : modes) {
            // The shortest useful field, a middle one and the cap of 81.
            for (int maxlen : {1, 10, 81}) {
                SCOPED_TRACE(testing::Message() << "misc " << int(misc) << " mode " << mode << " max " << maxlen);
                fresh();
                caller(misc);
                wordwrap[0] = 0;
                term.keys(all + "\r");
                buf.assign(static_cast<size_t>(maxlen) + 1, 0);
                // Word wrap may end a line early: read lines until the keys are used.
                while (term.pending()) {
                    // The same buffer serves each line, and text carried by word wrap goes into
                    // the next call, as it would in a message editor.
                    int r = getstr(buf.data(), maxlen, mode);
                    ASSERT_GE(r, 0);
                    ASSERT_LE(r, maxlen);
                    // Checked apart from r, because a wrong length and a missing end of the string
                    // are different failures. Being ASSERTs, these stop the test at the first bad
                    // line.
                    ASSERT_LE(strlen(buf.data()), static_cast<size_t>(maxlen));
                }
                // A length below the array size shows that the carried text still has its NUL
                // inside the array.
                EXPECT_LT(strlen(wordwrap), sizeof wordwrap);
            }
        }
    }
}

TEST_F(Editor, ScrambledKeysNeverOverrun) {
    // A fixed pseudo-random stream of keys, modes and field lengths.
    uint32_t seed = 12345;
    // A linear congruential generator on unsigned 32-bit arithmetic, where wrapping round is well
    // defined. Only bits 16 to 30 are used, giving 0 to 32767, because the low bits of such a
    // generator repeat after short periods. With the fixed seed a failing round comes back in the
    // next run; adding or moving a call of next() changes all that follows.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    const uint16_t flags[] = {K_WORDCAPS, K_WORDWRAP, K_MSGTEXT, K_LINE, K_PRESET,
                              K_NOLINEEND, K_AUTOCLEAR, K_UPPER, K_DIGITS, K_LETTERS};
    for (int round = 0; round < 400; round++) {
        fresh();
        caller(next() % 2 ? kAnsi : kPlain);
        uint16_t mode = 0;
        // Each flag is set in about one round out of three, so combinations that no caller would
        // choose come up too.
        for (uint16_t f : flags)
            if (next() % 3 == 0) mode |= f;
        // 0 to 81, so both the field with no room and the longest one occur.
        int maxlen = static_cast<int>(next() % 82);
        std::string keys;
        int n = static_cast<int>(next() % 120);
        for (int k = 0; k < n; k++) {
            // Out of 300 values, 40 pick one of the twenty editing bytes, 160 a letter, 30 a space
            // and the other 70 a raw byte. ESC, "[" and "C" are among the editing bytes so that
            // cursor sequences, whole or broken off, can form by chance.
            unsigned v = next() % 300;
            // Mostly editing keys and letters, some of every byte.
            keys.push_back(static_cast<char>(v < 40 ? "\x01\x02\x04\x05\x06\x07\x08\t\x0e\x12\x17\x18\x19\x1b\x1c\x1d\x1f\x7f[C"[v % 20]
                                                    : v < 200 ? 'a' + v % 26 : v < 230 ? ' ' : v % 256));
        }
        keys += "\r";
        // Up to 89 bytes, often more than the field holds; the copy below cuts it to maxlen.
        std::string preset(static_cast<size_t>(next() % 90), 'p');
        buf.assign(static_cast<size_t>(maxlen) + 1, 0);
        copy_bounded(buf.data(), buf.size(), preset.c_str());
        term.keys(keys);
        while (term.pending()) {
            // The buffer is not cleared between lines, so under K_PRESET the line just finished is
            // the preset of the next one.
            int r = getstr(buf.data(), maxlen, mode);
            ASSERT_GE(r, 0);
            ASSERT_LE(r, maxlen);
        }
    }
}

TEST(Redrwstr, PadsOrCutsToTheLength) {
    FakeTerminal t;
    bbsio_reset_all();
    user_misc = UM_ANSI;
    char text[] = "abcdef";
    redrwstr(text, 2, 4, 0);
    EXPECT_EQ(t.take_output(), "\b\babcd\033[K\033[2D");
    redrwstr(text, 8, 8, 0);
    EXPECT_EQ(t.take_output(), "\b\b\b\b\b\b\b\babcdef  \033[K");
    user_misc = 0;
    redrwstr(text, 0, 79, 0);
    EXPECT_EQ(t.take_output(), std::string("abcdef") + std::string(73, ' '));
    redrwstr(text, 0, 300, 0);  // longer than any line: cut, no overrun
    EXPECT_EQ(t.take_output().size(), 256u);
}

}  // namespace
