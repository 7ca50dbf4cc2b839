// A terminal's control sequences at every kind of prompt (command keys, a
// number, the two questions, the pause, a line): each is one key press that
// does nothing, whatever its length, and leaves nothing of itself for the
// next key read; a sequence cut off by silence or by a hang-up neither
// hangs nor picks anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ctlseq.h"
#include "tests/keys/prompt_fixture.h"

namespace {

using Sequences = PromptTest;

// One key press each: cursor, editing and function keys, a terminal's
// answers, and sequences of 1, 16, 17, 100 and 100,000 bytes.
TEST_F(Sequences, EachIsOneKeyPressThatDoesNothing) {
    auto of_length = [](size_t n) { return n == 1 ? std::string("\033") : "\033[" + std::string(n - 3, '1') + "Y"; };
    const std::vector<std::pair<const char*, std::string>> sequences = {
        {"Page Down (ends in ~)", "\033[6~"},
        {"Insert", "\033[2~"},
        {"F12", "\033[24~"},
        {"Ctrl-Left", "\033[1;5D"},
        {"Shift-Tab", "\033[Z"},
        {"F1", "\033OP"},
        {"Up in application mode", "\033OA"},
        {"device attributes", "\033[?62;1;2;6;7;8;9;15;22c"},
        {"secondary device attributes", "\033[>41;380;0c"},
        {"cursor position", "\033[24;80R"},
        {"window size", "\033[8;24;80t"},
        {"cursor style", "\033[5 q"},
        {"private mode", "\033[?25h"},
        {"1 byte", of_length(1)},
        {"16 bytes", of_length(16)},
        {"17 bytes", of_length(17)},
        {"100 bytes", of_length(100)},
        {"100,000 bytes", of_length(100000)},
    };
    for (const Prompt& p : prompts()) {
        // At the pause the sequence is the key press that ends it.
        Outcome plain = on_keys(p, (p.answer.empty() ? "k" : p.answer) + "x");
        for (const auto& s : sequences) {
            SCOPED_TRACE(std::string(p.name) + ", " + s.first);
            Outcome with = on_keys(p, s.second + p.answer + "x");
            EXPECT_TRUE(with == plain) << with.result << " / " << with.shown;
            EXPECT_EQ(with.next, 'x');
        }
    }
}

// Page Down then x: x is the next key a prompt or the key read after it
// sees (the ~ is part of the sequence, not a key left behind).
TEST_F(Sequences, SequenceEndingInTildeLeavesNothingBehind) {
    for (const Prompt& p : prompts()) {
        SCOPED_TRACE(p.name);
        Outcome got = on_keys(p, "\033[6~x" + p.answer + "x");
        Outcome expected = on_keys(p, (p.answer.empty() ? "" : "x") + p.answer + "xx");
        EXPECT_TRUE(got == expected) << got.result << " / " << got.shown;
        if (p.answer.empty()) {
            EXPECT_EQ(got.next, 'x');
        }
    }
}

// ESC and then every byte, after which the caller types nothing for longer
// than a sequence's wait: a sequence's start ([ or O) is cut off by the
// silence and drops;
// any other byte is a key of its own, as if the Escape had not been there.
TEST_F(Sequences, EscapeFollowedByEveryByte) {
    for (const Prompt& p : prompts()) {
        for (int b = 0; b < 256; b++) {
            SCOPED_TRACE(std::string(p.name) + ", byte " + std::to_string(b));
            auto run = [&](const std::string& first) {
                return on_keys(p, first, [&](FakeTerminal& t) {
                    std::string rest = p.answer + "x";
                    for (size_t i = 0; i < rest.size(); i++)
                        t.key_after(i == 0 ? kCtlSeqWaitMs + 500 : 0, static_cast<unsigned char>(rest[i]));
                });
            };
            // At the pause the Escape is the key press that ends it.
            std::string alone = p.answer.empty() ? "k" : "";
            if (b != '[' && b != 'O') alone += static_cast<char>(b);
            Outcome expected = run(alone);
            Outcome got = run(std::string("\033") + static_cast<char>(b));
            EXPECT_TRUE(got == expected) << got.result << " / " << got.shown;
        }
    }
}

// A hang-up in the middle of a sequence ends the run as carrier loss,
// with nothing picked or typed.
TEST_F(Sequences, CutOffByAHangUp) {
    for (const Prompt& p : prompts()) {
        for (const char* cut : {"\033", "\033[", "\033[12;", "\033O", "\033[?62;1"}) {
            SCOPED_TRACE(std::string(p.name) + ", " + (cut + 1));
            Outcome o = on_keys(p, cut);
            EXPECT_EQ(o.code, 0);
            // At the pause the cut-off sequence is the key press.
            EXPECT_EQ(o.result, p.answer.empty() ? "paused" : "");
        }
    }
}

// A telnet client's opening negotiation on a bare socket (no BBS or telnet
// server in between, which would strip it): IAC and its command bytes are
// above 127 (ignored by the menu and the questions), the option bytes are
// keys.  IAC DO SGA carries byte 3, a Ctrl-C: the menu and the number get
// no answer, both questions their No, the line is abandoned.  Nothing is
// picked, answered Yes or typed.
TEST_F(Sequences, TelnetNegotiationThroughABareSocket) {
    const std::string opening =
        "\xff\xfd\x03\xff\xfb\x18\xff\xfb\x1f\xff\xfb\x20\xff\xfb\x21\xff\xfb\x22\xff\xfb\x27\xff\xfd\x05";
    const std::vector<std::pair<const char*, std::string>> expected = {
        {"menu", "0"}, {"number", "0"}, {"yes/no", "0"}, {"no/yes", "1"}, {"pause", "paused"}, {"line", "0:"},
    };
    for (const Prompt& p : prompts()) {
        SCOPED_TRACE(p.name);
        Outcome o = on_keys(p, opening + p.answer + "x");
        for (const auto& e : expected) {
            if (e.first == std::string(p.name)) {
                EXPECT_EQ(o.result, e.second);
            }
        }
        EXPECT_EQ(o.code, -1);
    }
}

}  // namespace
