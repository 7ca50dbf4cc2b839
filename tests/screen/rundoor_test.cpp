// rundoor, the runner that shows a door in a UTF-8 terminal: what it gives
// the door (environment, directory, keys) and how it translates the door's
// code page 437 caller bytes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/door_runner.h"

namespace {

// A stand-in door: a shell command run by rundoor in `dir`.
RunResult run_shell(const std::string& command, const std::string& keys = "", const std::string& dir = "/tmp") {
    RunSpec how;
    how.args = {"/tmp/node9/", dir, "/bin/sh", "-c", command};
    how.keys = keys;
    how.timeout_ms = 10000;
    return run_program(bin_path("rundoor"), how);
}

std::u32string decode(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : (c & 0x0F);
        for (size_t k = 1; k < len && i + k < s.size(); k++) cp = (cp << 6) | (s[i + k] & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

TEST(Rundoor, EveryByteOfCodePage437BecomesOneCharacter) {
    std::string format;
    for (int b = 0; b < 256; b++) {
        char esc[8];
        snprintf(esc, sizeof esc, "\\%03o", b);
        format += esc;
    }
    RunResult r = run_shell("printf '" + format + "' >&2");
    ASSERT_EQ(r.exit_code, 0);
    std::u32string shown = decode(r.out);
    ASSERT_EQ(shown.size(), 256u);
    // ASCII and the control bytes pass unchanged (line ends, bells, escapes).
    for (char32_t b = 0; b < 128; b++) EXPECT_EQ(shown[b], b) << b;
    // The upper half: no two bytes alike, none shown as ASCII.
    std::set<char32_t> upper(shown.begin() + 128, shown.end());
    EXPECT_EQ(upper.size(), 128u);
    EXPECT_GE(*upper.begin(), 0xA0u);
    struct {
        unsigned byte;
        char32_t shown;
    } known[] = {
        {0x80, U'Ç'}, {0x82, U'é'}, {0x9E, U'₧'}, {0xB0, U'░'}, {0xB3, U'│'}, {0xBA, U'║'},
        {0xBB, U'╗'}, {0xBC, U'╝'}, {0xB6, U'╢'}, {0xC4, U'─'}, {0xC7, U'╟'}, {0xC8, U'╚'},
        {0xC9, U'╔'}, {0xCA, U'╩'}, {0xCB, U'╦'}, {0xCD, U'═'}, {0xD7, U'╫'}, {0xDB, U'█'},
        {0xE1, U'ß'}, {0xE3, U'π'}, {0xF8, U'°'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (const auto& k : known) EXPECT_EQ(shown[k.byte], k.shown) << std::hex << k.byte;
}

// The door homes the cursor after clearing the screen itself; the runner
// passes its escape sequences on as they are.
TEST(Rundoor, EscapeSequencesPassUnchanged) {
    RunResult r = run_shell("printf 'a\\033[2J\\033[Hb\\033\\033[2J\\033[2K' >&2");
    EXPECT_EQ(r.out, "a\033[2J\033[Hb\033\033[2J\033[2K");
}

TEST(Rundoor, DoorRunsInItsDirectoryWithTheNodeAndGetsTheKeys) {
    RunResult r = run_shell("printf '%s|%s|' \"$SBBSNODE\" \"$(pwd)\" >&2; cat >&2", "keys\r\x03", "/");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "/tmp/node9/|/|keys\r\x03");
}

TEST(Rundoor, ReturnsTheDoorsExitCode) {
    EXPECT_EQ(run_shell("exit 7").exit_code, 7);
    EXPECT_EQ(run_shell("kill -TERM $$").exit_code, 128 + 15);
}

TEST(Rundoor, UsageWithoutADoor) {
    RunSpec how;
    how.args = {"/tmp"};
    RunResult r = run_program(bin_path("rundoor"), how);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.caller.find("usage: rundoor NODE_DIR DOOR_DIR PROGRAM"), std::string::npos);
}

}  // namespace
