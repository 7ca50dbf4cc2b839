// The built program run as a system operator would: `pelvane CONFIG` in a
// real terminal (tmux, 80 x 25), keys typed into it, the screen read back.
// Under a C locale the program writes code page 437 bytes as they are; tmux
// cannot show those (rule, box, the Ctrl-A glyph), so they are checked in
// the raw bytes the program wrote, kept by tee on their way to the terminal.
// Under a UTF-8 locale the same screens show with every frame in its cells.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "tests/confeditor/editor_fixture.h"
#include "tests/support/tmux_screen.h"

namespace {

namespace fs = std::filesystem;

// Runs the built configuration editor in a private tmux server and compares what reaches the
// terminal with the expected rows, cursor position and bytes. A Tmux object starts a detached 80 x
// 25 session, sends keys into it and reads the pane back as text; destroying it kills the server.
// The program draws in its own time, so a test sends keys, waits for a text of the next screen,
// and only then checks rows. Rows in the vector count from 0, while escape sequences and cursor()
// count from 1.
class Tmux {
public:
    Tmux(const std::string& tmux, const std::string& command)
        : tmux_(tmux), socket_("pelv-cfg-" + std::to_string(getpid()) + "-" + std::to_string(next_socket_++)) {
        // An empty configuration file keeps the user's own tmux settings out. The session is
        // detached, so no real terminal is needed, and tmux hands the command to a shell, which
        // the cd, pipe and sleep in it rely on.
        run({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-s", "cfg", command});
    }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;
    ~Tmux() { run({"kill-server"}); }

    std::string run(const std::vector<std::string>& args) {
        // -u: the pane's text is read back as UTF-8 whatever this locale is.
        std::vector<std::string> argv = {tmux_, "-u", "-L", socket_};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out;
        run_argv(argv, &out);
        return out;
    }
    std::vector<std::string> screen() {
        std::string text = run({"capture-pane", "-p", "-t", "cfg"});
        std::vector<std::string> rows;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            rows.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        // Pads short or empty output, so the tests can index rows 0 to 24 even when tmux returned
        // nothing.
        rows.resize(25);
        return rows;
    }
    // Waits (at most 20 s) until `text` is on the screen; the screen then.
    std::vector<std::string> wait_for(const std::string& text) {
        for (int i = 0; i < 400; i++) {
            std::vector<std::string> rows = screen();
            for (const std::string& r : rows)
                if (r.find(text) != std::string::npos) return rows;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "never shown: " << text;
        return screen();
    }
    void type(const std::string& literal) { run({"send-keys", "-t", "cfg", "-l", literal}); }
    void key_hex(const std::string& hex) { run({"send-keys", "-t", "cfg", "-H", hex}); }
    // 1-based row and column of the cursor
    std::pair<int, int> cursor() {
        std::string pos = run({"display-message", "-p", "-t", "cfg", "#{cursor_y} #{cursor_x}"});
        int y = 0, x = 0;
        sscanf(pos.c_str(), "%d %d", &y, &x);
        // tmux counts cells from 0: "13 28" becomes {14, 29}. An unreadable answer leaves both at
        // 0 and gives {1, 1}.
        return {y + 1, x + 1};
    }

private:
    // A server of its own per terminal: one just killed may still hold
    // its socket while the next one starts.
    static inline int next_socket_ = 0;
    std::string tmux_, socket_;
};

std::string box_bytes() {
    // Corner, 69 cells and corner make 71, so a box starting at column 5 ends at column 75. Every
    // row is placed by its own cursor move, with no newline, in rows 12 to 16.
    std::string b = "\033[12;5H\xDA" + std::string(69, '\xC4') + "\xB7";
    for (int row = 13; row <= 15; row++)
        b += "\033[" + std::to_string(row) + ";5H\xB3" + std::string(69, ' ') + "\xBA";
    b += "\033[16;5H\xD4" + std::string(69, '\xCD') + "\xBC";
    return b;
}

// The built program copied into `dir`, for a terminal to start there.
void copy_program(const ScratchDir& dir) {
    fs::copy_file(std::string(PELV_BIN_DIR) + "/pelvane", dir / "pelvane");
    fs::permissions(dir / "pelvane", fs::perms::owner_all);
}

TEST(EditorInATerminal, SysopEditsAndSavesUnderTmux) {
    std::string tmux = find_in_path("tmux");
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed: the terminal test cannot run here";

    ScratchDir dir;
    copy_program(dir);
    Tmux t(tmux, "cd '" + dir.path() + "' && env -u LC_CTYPE LC_ALL=C LANG=C ./pelvane CONFIG | tee raw.out; sleep 60");

    std::vector<std::string> s = t.wait_for("Press the key corresponding");
    EXPECT_EQ(s[0], "                    Pelvane 2.23 Configuration");
    EXPECT_EQ(s[2], "  [A] SysOp Name                    : No Name");
    EXPECT_EQ(s[3], "  [B] BBS Name                      : Unknown Board");
    EXPECT_EQ(s[4], "  [D] Internet Mail Option          : None");
    EXPECT_EQ(s[5], "  [E] TimeZone Variable             : TZ=CST6EDT");
    EXPECT_EQ(s[6], "  [F] Use Logging                   : Yes");
    EXPECT_EQ(s[7], "  [G] Internet Address              : NONE");
    EXPECT_EQ(s[8], "  [H] Fidonet Address               : NONE");
    EXPECT_EQ(s[9], "  [I] QWK Address                   : NONE");
    EXPECT_EQ(s[10], "  [J] System Uses Real Names        : No");
    EXPECT_EQ(s[11], "  [K] Color Configuration");
    EXPECT_EQ(s[12], "  [Q] Quit Configuration");
    EXPECT_EQ(s[13], "Press the key corresponding to the option of your choice:");
    std::string raw = read_bytes(dir / "raw.out");
    EXPECT_NE(raw.find("m" + std::string(79, '\xC4') + "\n\r"), std::string::npos) << "79-column rule";
    EXPECT_EQ(raw.find(std::string(80, '\xC4')), std::string::npos);

    t.type("a");
    s = t.wait_for("Enter the SysOp Name:");
    EXPECT_EQ(s[13].substr(6, 21), "Enter the SysOp Name:") << "prompt at row 14, column 7";
    EXPECT_EQ(t.cursor(), std::make_pair(14, 29));
    EXPECT_EQ(s[11].substr(0, 4), "  [K") << "left of the box untouched";
    EXPECT_EQ(s[12], "  [Q") << "inside of the box cleared";
    raw = read_bytes(dir / "raw.out");
    EXPECT_NE(raw.find(box_bytes() + "\033[14;7H"), std::string::npos) << "box at columns 5-75, rows 12-16";

    t.type("Tmux Sysop\r");
    s = t.wait_for("Tmux Sysop");
    EXPECT_EQ(s[2], "  [A] SysOp Name                    : Tmux Sysop");

    t.type("k");
    s = t.wait_for("Use valid BBS");
    EXPECT_EQ(s[2], "Use valid BBS Ctrl-A codes.  See the manual of your BBS");
    raw = read_bytes(dir / "raw.out");
    EXPECT_NE(raw.find("for more information.  Press Ctrl-A for \1.\n\r"), std::string::npos)
        << "the Ctrl-A byte itself, for the console to show as its glyph";
    size_t item_a = raw.find("Plain Words of Date and Time Line  : ");
    ASSERT_NE(item_a, std::string::npos);
    EXPECT_NE(raw.substr(item_a, 50).find("\1g\n\r"), std::string::npos) << "c_sen's bytes as stored";

    t.type("A");
    t.wait_for("Enter the color codes:");
    t.key_hex("01");
    t.type("r");
    t.key_hex("01");
    t.type("h\r");
    t.wait_for("Use valid BBS");
    t.type("Q");
    t.wait_for("Quit Configuration");
    t.type("Q");
    t.wait_for("Save any changes (Y/n)?");
    t.type("\r");
    for (int i = 0; i < 400 && !exists(dir / "pelvane.cfg"); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string closing = "\033[0m\033[2J\033[H";
    for (int i = 0; i < 400; i++) {
        raw = read_bytes(dir / "raw.out");
        if (raw.size() >= closing.size() && raw.compare(raw.size() - closing.size(), closing.size(), closing) == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(raw.substr(raw.size() - closing.size()), closing) << "normal colours and a clear screen at exit";
    std::string saved = read_bytes(dir / "pelvane.cfg");
    EXPECT_EQ(saved.substr(0, 22), "SysopName Tmux Sysop\r\n");
    EXPECT_NE(saved.find("\r\nc_sen \1r\1h\r\nc_ndt"), std::string::npos);
    EXPECT_NE(saved.find("\r\n;DisableLogging\r\n"), std::string::npos);
}

// A frame character is three bytes in UTF-8, so the fill constructor of std::string cannot repeat
// it; 79 pieces make 237 bytes but 79 cells.
std::string times(int n, const std::string& piece) {
    std::string out;
    for (int i = 0; i < n; i++) out += piece;
    return out;
}

TEST(EditorInATerminal, Utf8TerminalShowsTheFramesInTheirCells) {
    std::string tmux = find_in_path("tmux");
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed: the terminal test cannot run here";

    ScratchDir dir;
    copy_program(dir);
    Tmux t(tmux, "cd '" + dir.path() + "' && env -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 ./pelvane CONFIG; sleep 60");

    std::vector<std::string> s = t.wait_for("Press the key corresponding");
    EXPECT_EQ(s[1], times(79, "\u2500")) << "the rule: 79 cells of a single line";
    EXPECT_EQ(s[2], "  [A] SysOp Name                    : No Name");
    EXPECT_EQ(s[13], "Press the key corresponding to the option of your choice:");

    t.type("a");
    s = t.wait_for("Enter the SysOp Name:");
    const std::string inside = std::string(69, ' ');
    EXPECT_EQ(s[11], "  [K\u250C" + times(69, "\u2500") + "\u2556") << "top: single line, corner to the double side";
    EXPECT_EQ(s[12], "  [Q\u2502" + inside + "\u2551");
    EXPECT_EQ(s[13], "Pres\u2502 Enter the SysOp Name: " + std::string(46, ' ') + "\u2551");
    EXPECT_EQ(s[14], "    \u2502" + inside + "\u2551");
    EXPECT_EQ(s[15], "    \u2558" + times(69, "\u2550") + "\u255D") << "bottom: double line";
    EXPECT_EQ(s[16], "");
    EXPECT_EQ(t.cursor(), std::make_pair(14, 29)) << "input after the prompt, inside the box";

    t.type("Tmux Sysop\r");
    s = t.wait_for("Tmux Sysop");
    EXPECT_EQ(s[2], "  [A] SysOp Name                    : Tmux Sysop");

    t.type("k");
    s = t.wait_for("Use valid BBS");
    EXPECT_EQ(s[3], "for more information.  Press Ctrl-A for \u263A.") << "Ctrl-A shows as its glyph";
    EXPECT_EQ(s[5], "  [A] Plain Words of Date and Time Line  : \u263Ag") << "c_sen's Ctrl-A as well";
    EXPECT_EQ(s[6], "  [B] " + std::string("Title, Name, Date, and Time ").append(7, ' ') + ": \u263Ag\u263Ah");
    t.type("Q");
    t.wait_for("Quit Configuration");
    t.type("Q");
    t.wait_for("Save any changes (Y/n)?");
    t.type("n");
    for (int i = 0; i < 400 && !t.screen()[0].empty(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(exists(dir / "pelvane.cfg")) << "answered n";
}

}  // namespace
