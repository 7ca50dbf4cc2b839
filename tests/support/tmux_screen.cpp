// The tests' real terminal (see tmux_screen.h).
#include "tests/support/tmux_screen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/door_runner.h"

// Drives a tmux server through its command line and reads its screen back as text. start()
// launches the server with a session named "door"; the other calls go through run(), which
// addresses the same socket, so start() has to come first. screen() returns the captured window,
// lines_of() splits it, and decode() turns a line into code points whose index is the column,
// which is what expect_page_frame() checks.
std::string find_in_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t from = 0;
    // The `<=` lets a trailing colon count as a last, empty entry, which means the current
    // directory: "/bin:" tries /bin and then ".".
    while (from <= dirs.size()) {
        size_t colon = dirs.find(':', from);
        std::string dir = dirs.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    return "";
}

// Expects valid UTF-8; the lead byte alone gives the length. '╔' is E2 95 94: E2 means three bytes
// and leaves 2, then 0x95, then 0x2554. A sequence cut off at the end yields one last character
// and ends the loop.
std::u32string decode(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < len && i + static_cast<size_t>(k) < s.size(); k++)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> v;
    size_t from = 0;
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        v.push_back(text.substr(from, nl - from));
    // Only a rest without a line feed is added: "a\nb" and "a\nb\n" both give two lines. Empty
    // lines in between are kept, so an index is a screen row.
    if (from < text.size()) v.push_back(text.substr(from));
    return v;
}

Tmux::Tmux(std::string tmux) : tmux_(std::move(tmux)) {
    static int count = 0;
    // The process id separates test programs running at once, the counter separates objects within
    // one program.
    socket_ = "pelv-screen-" + std::to_string(getpid()) + "-" + std::to_string(count++);
}

Tmux::~Tmux() { run({"kill-server"}); }

// The server this starts lives on and keeps every descriptor it inherits,
// so it is started with none but /dev/null.
bool Tmux::start(const std::string& command) {
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; fd++) dup2(null, fd);
        for (int fd = 3; fd < 1024; fd++) close(fd);
        setenv("LC_ALL", "C.UTF-8", 1);
        // The empty configuration file keeps the user's own tmux settings out, and the fixed size
        // makes columns and rows predictable.
        const char* argv[] = {tmux_.c_str(), "-u", "-L", socket_.c_str(), "-f", "/dev/null",
                              "new-session", "-d", "-x", "80", "-y", "25", "-s", "door",
                              command.c_str(), nullptr};
        execv(tmux_.c_str(), const_cast<char* const*>(argv));
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // With -d the client returns once the session is made, so true says nothing about how
    // `command` itself fares.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// -l sends the text as it stands: "Enter" would arrive as five letters here, but as the key
// through keys().
void Tmux::type(const std::string& keys) { run({"send-keys", "-t", "door", "-l", keys}); }

void Tmux::keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"send-keys", "-t", "door"};
    args.insert(args.end(), names.begin(), names.end());
    run(args);
}

void Tmux::enter() { run({"send-keys", "-t", "door", "Enter"}); }

std::string Tmux::screen(bool colours) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "door"};
    if (colours) args.push_back("-e");
    return run(args);
}

bool Tmux::wait_for(const std::string& text) {
    // 200 tries with 50 ms of sleep make 10 s, and the captures come on top. Text that runs over a
    // row's end is not found, as the capture puts a line feed there.
    for (int i = 0; i < 200; i++) {
        if (screen().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string Tmux::run(std::vector<std::string> args) {
    RunSpec how;
    // These options must precede the tmux command, and the socket must match the one in start(),
    // or the command would reach another server.
    how.args = {"-u", "-L", socket_, "-f", "/dev/null"};
    how.args.insert(how.args.end(), args.begin(), args.end());
    how.env["LC_ALL"] = "C.UTF-8";
    how.timeout_ms = 10000;
    return run_program(tmux_, how).out;
}

namespace {

// Positions (0-based columns) of the frame's vertical lines.
const size_t frame_columns[] = {0, 6, 34, 78};

struct FrameLine {
    const char* name;
    char32_t left, junction, right;
};

}  // namespace

// Needs 13 lines from `top`: three of heading, nine rows and the bottom; at() throws when the
// screen has fewer. Lines must be captured without colours, since escape sequences would shift the
// columns.
void expect_page_frame(const std::vector<std::string>& lines, size_t top) {
    const FrameLine kinds[] = {{"top", U'╔', U'╦', U'╗'}, {"heading", U'║', U'║', U'║'},
                               {"rule", U'╟', U'╫', U'╢'}};
    for (size_t k = 0; k < 3; k++) {
        std::u32string l = decode(lines.at(top + k));
        // The length is asserted before any column is indexed, because the last one, 78, needs all
        // 79 characters.
        ASSERT_EQ(l.size(), 79u) << kinds[k].name;
        EXPECT_EQ(l[frame_columns[0]], kinds[k].left) << kinds[k].name;
        EXPECT_EQ(l[frame_columns[1]], kinds[k].junction) << kinds[k].name;
        EXPECT_EQ(l[frame_columns[2]], kinds[k].junction) << kinds[k].name;
        EXPECT_EQ(l[frame_columns[3]], kinds[k].right) << kinds[k].name;
    }
    for (size_t r = 0; r < 9; r++) {
        std::u32string l = decode(lines.at(top + 3 + r));
        ASSERT_EQ(l.size(), 79u) << "row " << r + 1;
        for (size_t c : frame_columns) EXPECT_EQ(l[c], U'║') << "row " << r + 1 << " column " << c + 1;
        EXPECT_EQ(l[3], static_cast<char32_t>('1' + r));
    }
    std::u32string bottom = decode(lines.at(top + 12));
    ASSERT_EQ(bottom.size(), 79u);
    EXPECT_EQ(bottom[0], U'╚');
    EXPECT_EQ(bottom[6], U'╩');
    EXPECT_EQ(bottom[34], U'╩');
    EXPECT_EQ(bottom[78], U'╝');
}

