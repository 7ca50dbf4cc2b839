// PELVANE.EXE CONFIG under Wine as a system operator runs it: in a real
// terminal (tmux) of 80 x 25 through Wine's console, keys typed into it,
// the screen read back, and the 18 lines it saves beside the program.
//
// Wine's console on a Unix terminal does not carry out ANSI sequences
// written to it (it passes them on and counts their bytes as columns);
// the Windows host draws the console's screen with the console API, so
// the title, the rule and the input box keep their places at 80 columns.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_files.h"
#include "tests/support/tmux_screen.h"
#include "tests/wine/wine_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class WineTmux {
public:
    WineTmux(const std::string& tmux, const std::string& command)
        : tmux_(tmux), socket_("pelv-wcfg-" + std::to_string(getpid()) + "-" + std::to_string(next_socket_++)) {
        run({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-s", "cfg", command});
    }
    ~WineTmux() { run({"kill-server"}); }
    std::string run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {tmux_, "-L", socket_};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out;
        run_argv(argv, &out);
        return out;
    }
    std::string screen() { return run({"capture-pane", "-p", "-t", "cfg"}); }
    // Waits (at most 30 s) until `text` is on the screen.
    bool wait_for(const std::string& text) {
        for (int i = 0; i < 600; i++) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void type(const std::string& literal) { run({"send-keys", "-t", "cfg", "-l", literal}); }

private:
    // A server of its own per terminal: one just killed may still hold
    // its socket while the next one starts.
    static inline int next_socket_ = 0;
    std::string tmux_, socket_;
};

// The shell command that starts PELVANE.EXE CONFIG in `dir` under Wine,
// from a console first switched to code page `cp` (by Wine's chcp inside
// cmd) when it is not empty.
std::string editor_command(const ScratchDir& dir, const std::string& cp = "") {
    fs::copy_file(win_bin("pelvane.exe"), dir / "PELVANE.EXE");
    RunSpec env;
    add_wine_env(env);
    std::string command = "cd " + quoted(dir.path()) + " && env -u DISPLAY";
    for (const auto& [name, value] : env.env)
        if (value) command += " " + name + "=" + quoted(*value);
    std::vector<std::string> argv = wine_argv(dir / "PELVANE.EXE", {"CONFIG"});
    if (!cp.empty()) argv = {argv[0], "cmd", "/c", "chcp " + cp + " >nul & PELVANE.EXE CONFIG"};
    for (const std::string& a : argv) command += " " + quoted(a);
    return command + "; sleep 60";
}

// The menu line of a setting, as the screen shows it (cut at its end).
std::string menu_line(const std::string& screen, const std::string& start) {
    size_t at = screen.find(start);
    if (at == std::string::npos) return "";
    size_t end = screen.find('\n', at);
    std::string line = screen.substr(at, end == std::string::npos ? std::string::npos : end - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The lines of a screen, and a line's length in characters (UTF-8).
std::vector<std::string> lines_of(const std::string& screen) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = screen.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(screen.substr(from, at - from));
    lines.push_back(screen.substr(from));
    return lines;
}
size_t characters(const std::string& line) {
    size_t n = 0;
    for (unsigned char c : line) n += (c & 0xC0) != 0x80;
    return n;
}
std::string without_trailing_blanks(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The input box around the line holding `prompt`: its five rows end in
// the same column, and its top and bottom rows start where its sides are.
void expect_whole_box(const std::string& screen, const std::string& prompt) {
    std::vector<std::string> lines = lines_of(screen);
    size_t at = 0;
    while (at < lines.size() && lines[at].find(prompt) == std::string::npos) at++;
    ASSERT_TRUE(at >= 2 && at + 2 < lines.size()) << screen;
    size_t right = characters(without_trailing_blanks(lines[at - 2]));
    for (size_t row = at - 2; row <= at + 2; row++)
        EXPECT_EQ(characters(without_trailing_blanks(lines[row])), right) << "row " << row << "\n" << screen;
    EXPECT_LE(right, 80u);
}

// Every test starts the Windows editor in Wine's console inside tmux.
class WineConfigEditor : public ::testing::Test {
protected:
    void SetUp() override {
        NEED_WINE("pelvane.exe");
        tmux = find_in_path("tmux");
        if (tmux.empty()) GTEST_SKIP() << "tmux is not installed: the console test cannot run here";
    }
    std::string tmux;
};

TEST_F(WineConfigEditor, SysopEditsAndSavesInWinesConsole) {
    ScratchDir dir;
    WineTmux t(tmux, editor_command(dir));

    ASSERT_TRUE(t.wait_for("Press the key corresponding")) << t.screen();
    const std::string first = t.screen();
    EXPECT_NE(first.find("Pelvane 2.23 Configuration"), std::string::npos) << first;
    EXPECT_NE(first.find("  [A] SysOp Name                    : No Name"), std::string::npos) << first;
    EXPECT_NE(first.find("  [E] TimeZone Variable             : TZ=CST6EDT"), std::string::npos) << first;
    EXPECT_NE(first.find("  [Q] Quit Configuration"), std::string::npos) << first;
    // The rule under the title is 79 bytes 0xC4: shown as box lines only
    // when the console was switched to code page 437.
    EXPECT_NE(first.find("\n" + repeat("\u2500", 79) + "\n"), std::string::npos) << first;

    // 80 columns: the title and the rule on one line each.
    EXPECT_NE(first.find("                    Pelvane 2.23 Configuration\n"), std::string::npos) << first;

    t.type("a");
    ASSERT_TRUE(t.wait_for("Enter the SysOp Name:")) << t.screen();
    expect_whole_box(t.screen(), "Enter the SysOp Name:");
    t.type("Wine Sysop\r");
    ASSERT_TRUE(t.wait_for("SysOp Name                    : Wine Sysop")) << t.screen();
    t.type("Q");
    ASSERT_TRUE(t.wait_for("Save any changes (Y/n)?")) << t.screen();
    t.type("\r");
    const std::string cfg = dir / "PELVANE.CFG";
    // The file is put in place whole, so its last line means it is there.
    for (int i = 0; i < 600 && read_bytes(cfg).find(";DisableLogging\r\n") == std::string::npos; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(read_bytes(cfg),
              "SysopName Wine Sysop\r\n"
              "SystemName Unknown Board\r\n"
              "InternetOption None\r\n"
              "TimeZone TZ=CST6EDT\r\n"
              "c_sen \1g\r\n"
              "c_ndt \1g\1h\r\n"
              "c_bord \1b\1h\r\n"
              "c_head \1c\1h\r\n"
              "c_num \1w\1h\r\n"
              "c_adds \1m\1h\r\n"
              "c_input \1y\1h\r\n"
              "c_info \1c\r\n"
              "c_empt \1k\1h\r\n"
              "int_add NONE\r\n"
              "fido_add NONE\r\n"
              "qwk_add NONE\r\n"
              "RealNames FALSE\r\n"
              ";DisableLogging\r\n");
    std::vector<std::string> names = tree(dir.path());
    EXPECT_EQ(names, (std::vector<std::string>{"PELVANE.CFG", "PELVANE.EXE"})) << "no temporary left";
}

// The cursor keys, Home and End at the main menu: Wine's console hands
// them over as key events, the console reader makes them the sequences a
// remote terminal sends, and the editor drops them whole.  Were the Escape
// lost, Up (ESC [ A) would open item A with the rest typed into it.
TEST_F(WineConfigEditor, CursorKeysAtTheMenuOpenNoItem) {
    ScratchDir dir;
    WineTmux t(tmux, editor_command(dir));
    ASSERT_TRUE(t.wait_for("Press the key corresponding")) << t.screen();
    t.run({"send-keys", "-t", "cfg", "Up", "Down", "Left", "Right", "Home", "End"});
    // Home and End as xterm sends them too (tmux's own are ESC [ 1 ~ and ESC [ 4 ~).
    t.type("\033[H\033[F\033OH\033OF");
    t.type("a");
    ASSERT_TRUE(t.wait_for("Enter the SysOp Name:")) << t.screen();
    t.type("X\r");
    ASSERT_TRUE(t.wait_for("  [Q] Quit Configuration")) << t.screen();
    ASSERT_TRUE(t.wait_for("SysOp Name                    : X")) << t.screen();
    EXPECT_EQ(menu_line(t.screen(), "  [A] SysOp Name"), "  [A] SysOp Name                    : X") << t.screen();
}

// Started from a console in another code page (850, where 0xB7 and 0xD4
// are other letters, or 65001, where they are no character at all), the
// editor still shows the input box in code page 437: its corners \u2556
// and \u2558 (0xB7, 0xD4) and its double bottom rule.
TEST_F(WineConfigEditor, InputBoxInCodePage437WhateverTheConsoleHad) {
    for (const char* cp : {"850", "65001"}) {
        SCOPED_TRACE(std::string("code page ") + cp);
        ScratchDir dir;
        WineTmux t(tmux, editor_command(dir, cp));
        ASSERT_TRUE(t.wait_for("Press the key corresponding")) << t.screen();
        t.type("a");
        ASSERT_TRUE(t.wait_for("Enter the SysOp Name:")) << t.screen();
        const std::string box = t.screen();
        EXPECT_NE(box.find("\u2556"), std::string::npos) << box;
        EXPECT_NE(box.find("\u2558"), std::string::npos) << box;
        EXPECT_NE(box.find(repeat("\u2550", 20)), std::string::npos) << box;
        EXPECT_NE(box.find(repeat("\u2500", 79)), std::string::npos) << box;
        expect_whole_box(box, "Enter the SysOp Name:");
    }
}

}  // namespace
