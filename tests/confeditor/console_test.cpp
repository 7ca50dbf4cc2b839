// The kit's local console byte for byte: colour markup and the escape
// sequences it turns into, boxes and cursor placement with their bounds,
// single-key answers, and the keys of a POSIX terminal.
#include <gtest/gtest.h>

#include <functional>

#include "common/ctlseq.h"
#include "doorkit/kit.h"
#include "tests/confeditor/editor_fixture.h"
#include "tests/support/fake_terminal.h"

namespace {

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        kit_reset();
        kit_control.user_ansi = true;
    }
    void TearDown() override { kit_reset(); }
};

// Output of `show` on a console just opened (colours not known yet).
template <typename Fn>
std::string shown(Fn&& show, const std::string& keys = "") {
    ScriptedConsole con(keys);
    kit_console_open();
    show();
    return con.out;
}

TEST_F(Console, MarkupBecomesColourSequencesOfWhatChanged) {
    const struct {
        const char* format;
        const char* arg;
        std::string bytes;
    } cases[] = {
        {"plain", "", "\033[0;37;40mplain"},
        {"`bright white`A", "", "\033[0;1;37;40mA"},
        {"`bright white`A`dark cyan`B", "", "\033[0;1;37;40mA\033[0;36;40mB"},
        {"`bright cyan`A`bright white`B", "", "\033[0;1;36;40mA\033[37mB"},
        {"`cyan`A`bright cyan`B", "", "\033[0;36;40mA\033[1mB"},
        {"`white blue`A`yellow blue`B", "", "\033[0;37;44mA\033[33mB"},
        {"`cyan`A`cyan`B", "", "\033[0;36;40mAB"},
        {"`red```x", "", "\033[0;37;40mx"},
        {"`red``x", "", ""},  // the second backquote opens a list: "x"
        {"`dark`x", "", "\033[0;37;40mx"},
        {"`flashing red`x`red`y", "", "\033[0;5;31;40mx\033[0;31;40my"},
        {"@\x1Fx", "", "\033[0;1;37;44mx"},
        {"a@", "", "\033[0;37;40ma"},
        {"`bright white", "", ""},
        {"`cyan`", "", ""},
        {"%s", "a@\x0C" "b`cyan`c", "\033[0;37;40ma\033[1;31mb\033[0;36;40mc"},
        {"%s!", "", "\033[0;37;40m!"},
    };
    for (const auto& c : cases) {
        const char* format = c.format;
        const char* arg = c.arg;
        EXPECT_EQ(shown([&] { kit_printf(format, arg); }), c.bytes) << c.format;
    }
}

TEST_F(Console, FormattedTextIsCutToTheWorkBuffer) {
    std::string long_text(600, 'x');
    std::string out = shown([&] { kit_printf("`cyan`%s", long_text.c_str()); });
    EXPECT_EQ(out, "\033[0;36;40m" + std::string(511 - 6, 'x'));
    int n = 0;
    shown([&] { n = kit_printf("%s", long_text.c_str()); });
    EXPECT_EQ(n, 600);
}

TEST_F(Console, RepeatAndPlainStrings) {
    EXPECT_EQ(shown([] { kit_repeat('-', 3); }), "\033[0;37;40m---");
    EXPECT_EQ(shown([] { kit_repeat('-', 0); }), "");
    EXPECT_EQ(shown([] { kit_printf("`bright red`"); kit_disp_str("a@b`c`"); }), "\033[0;1;31;40ma@b`c`");
}

TEST_F(Console, BoxesAndCursorWithinTheScreenOnly) {
    const unsigned char box[8] = {'1', '-', '2', '|', '3', '4', '=', '!'};
    memcpy(kit_control.kit_box_chars, box, 8);
    EXPECT_EQ(shown([] { kit_draw_box(1, 1, 4, 3); }),
              "\033[0;37;40m\033[1;1H1--2\033[2;1H|  !\033[3;1H3==4");
    EXPECT_EQ(shown([] { kit_draw_box(77, 24, 80, 25); }), "\033[0;37;40m\033[24;77H1--2\033[25;77H3==4");
    const int refused[][4] = {{0, 1, 4, 3}, {1, 0, 4, 3}, {1, 1, 81, 3}, {1, 1, 4, 26}, {4, 1, 4, 3}, {1, 3, 4, 3},
                              {5, 1, 4, 3}};
    for (const auto& b : refused)
        EXPECT_EQ(shown([&] { kit_draw_box(b[0], b[1], b[2], b[3]); }), "") << b[0] << "," << b[1] << "," << b[2] << ","
                                                                           << b[3];
    EXPECT_EQ(shown([] { kit_set_cursor(14, 7); }), "\033[14;7H");
    EXPECT_EQ(shown([] { kit_set_cursor(25, 80); }), "\033[25;80H");
    EXPECT_EQ(shown([] { kit_set_cursor(0, 7); kit_set_cursor(14, 81); kit_set_cursor(26, 1); }), "");

    kit_control.user_ansi = false;
    EXPECT_EQ(shown([] { kit_draw_box(5, 12, 75, 16); kit_set_cursor(14, 7); }), "") << "no ANSI, no AVATAR";
    kit_control.user_avatar = true;
    EXPECT_NE(shown([] { kit_draw_box(5, 12, 75, 16); }), "");
}

TEST_F(Console, ClosedConsoleShowsNothingAndReadsNoKeys) {
    ScriptedConsole con("abc");
    kit_printf("`cyan`text");
    kit_repeat('x', 5);
    kit_console_clear();
    kit_draw_box(1, 1, 10, 5);
    EXPECT_EQ(kit_get_answer("abc"), '\0');
    EXPECT_EQ(con.out, "");
    EXPECT_EQ(con.keys_left(), 3u);
}

TEST_F(Console, AnswersAreReturnedAsWrittenInTheList) {
    const struct {
        const char* list;
        std::string keys;
        char answer;
        size_t left;
    } cases[] = {
        {"YN\r", "y", 'Y', 0},       {"YN\r", "xz\rY", '\r', 1}, {"abc", "B", 'b', 0},
        {"ABC", std::string("\0\xff" "c", 3), 'C', 0},             {"Q", "", '\0', 0},
    };
    for (const auto& c : cases) {
        ScriptedConsole con(c.keys);
        kit_console_open();
        EXPECT_EQ(kit_get_answer(c.list), c.answer) << c.list << " / " << c.keys;
        EXPECT_EQ(con.keys_left(), c.left) << c.list;
    }
}

TEST_F(Console, LineInputAtTheEndOfInputLeavesTheBufferAlone) {
    char buffer[10] = "old";
    ScriptedConsole con("new");
    kit_console_open();
    kit_input_str(buffer, 9, 32, 127);
    EXPECT_STREQ(buffer, "old");
    EXPECT_TRUE(kit_console_ended());
    EXPECT_EQ(kit_get_answer("x"), '\0') << "stays ended";
}

// The console's own key reader on a POSIX terminal (host keys scripted).
TEST_F(Console, TerminalKeysArriveAsThePcWouldGiveThem) {
    kit_console_reset();
    const KitConsole real = kit_console;
    const struct {
        const char* what;
        std::string bytes;
        std::vector<int> keys;
    } cases[] = {
        {"Backspace key (DEL)", "\x7f", {8}},
        {"cursor up", "\033[Ax", {'x'}},
        {"cursor key in application mode", "\033OAx", {'x'}},
        {"function key", "\033[15~y", {'y'}},
        {"F1", "\033OPz", {'z'}},
        {"Escape then a key at once", "\033x", {27, 'x'}},
        {"Escape at the end", "\033", {27}},
        {"bytes as they are", "\1\r\xff\x80", {1, 13, 255, 128}},
        {"Page Down, ending in ~", "\033[6~x", {'x'}},
        {"device attributes answer (longer than 16 bytes)", "\033[?62;1;2;6;7;8;9;15;22cQ", {'Q'}},
        {"cursor style (an intermediate byte)", "\033[5 qA", {'A'}},
        {"a sequence of 10,000 bytes", "\033[" + std::string(10000, '1') + "YQ", {'Q'}},
        {"a byte that is no part of a sequence", "\033[5\rQ", {13, 'Q'}},
    };
    for (const auto& c : cases) {
        FakeTerminal term;
        term.keys(c.bytes);
        ScriptedConsole con("");
        kit_console_open();
        kit_console.key = real.key;  // after opening: the real terminal stays untouched
        std::vector<int> got;
        for (int k; (k = kit_get_key()) != 0;) got.push_back(k);
        EXPECT_EQ(got, c.keys) << c.what;
    }
    // an Escape typed alone, a key later: two keys
    FakeTerminal term;
    term.keys("\033");
    term.key_after(2000, 'q');
    ScriptedConsole con("");
    kit_console_open();
    kit_console.key = real.key;
    EXPECT_EQ(kit_get_key(), 27);
    EXPECT_EQ(kit_get_key(), 'q');
}

// The console's key reader over a slow link (an operator on ssh): a
// sequence whose bytes drip in, or an answer split anywhere with a gap of
// up to almost a second, gives no key of its own; only a gap right after
// the Escape longer than a lone Escape's wait makes that Escape a key (the
// Escape key answers at once), and the rest is still dropped.  A sequence
// that never ends is cut off at its bound and its rest dropped; a hang-up
// in one ends the keys.
TEST_F(Console, SequencesOverASlowLink) {
    kit_console_reset();
    const KitConsole real = kit_console;
    auto keys_of = [&](const std::function<void(FakeTerminal&)>& script) {
        FakeTerminal term;
        script(term);
        ScriptedConsole con("");
        kit_console_open();
        kit_console.key = real.key;
        std::vector<int> got;
        for (int k; (k = kit_get_key()) != 0;) got.push_back(k);
        return got;
    };
    const std::vector<std::string> sequences = {"\033[A", "\033OP", "\033[24~", "\033[2;1R", "\033[8;24;80t",
                                                "\033[?62;1;2;6;7;8;9;15;22c", "\033[5 q"};
    for (int gap : {90, 100, 500}) {
        for (const std::string& s : sequences) {
            SCOPED_TRACE(s.substr(1) + ", a byte every " + std::to_string(gap) + " ms");
            std::vector<int> got = keys_of([&](FakeTerminal& t) {
                for (unsigned char b : s + "x") t.key_after(gap, b);
            });
            std::vector<int> expected = {'x'};
            if (gap > kCtlSeqLoneWaitMs) expected.insert(expected.begin(), 27);
            EXPECT_EQ(got, expected);
        }
    }
    for (int gap : {50, 130, 300, 900}) {
        for (const std::string& s : sequences) {
            for (size_t cut = 1; cut < s.size(); cut++) {
                SCOPED_TRACE(s.substr(1) + ", " + std::to_string(gap) + " ms after byte " + std::to_string(cut));
                std::vector<int> got = keys_of([&](FakeTerminal& t) {
                    t.keys(s.substr(0, cut));
                    std::string rest = s.substr(cut) + "x";
                    for (size_t i = 0; i < rest.size(); i++)
                        t.key_after(i == 0 ? gap : 0, static_cast<unsigned char>(rest[i]));
                });
                std::vector<int> expected = {'x'};
                if (cut == 1 && gap > kCtlSeqLoneWaitMs) expected.insert(expected.begin(), 27);
                EXPECT_EQ(got, expected);
            }
        }
    }
    // Ten seconds of digits after ESC [, then a key.
    EXPECT_EQ(keys_of([](FakeTerminal& t) {
                  t.keys("\033[");
                  for (int k = 0; k < 100; k++) t.key_after(100, '1');
                  t.key_after(100, 'R');
                  t.key_after(0, 'x');
              }),
              std::vector<int>{'x'});
    // A hang-up while a sequence drips in.
    EXPECT_EQ(keys_of([](FakeTerminal& t) {
                  for (unsigned char b : std::string("\033[8;2")) t.key_after(100, b);
              }),
              std::vector<int>{});
}

}  // namespace
