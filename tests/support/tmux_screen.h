// A real terminal for the tests: a private tmux server (its own -L socket,
// so tests of several worktrees never meet) with one 80 x 25 window in a
// UTF-8 locale, keys typed into it and its screen read back as text, and
// the small helpers that read a screen: lines, characters by column.
#pragma once

#include <string>
#include <vector>

// The program's path through PATH, or "" when it is not installed.
std::string find_in_path(const std::string& name);

// One screen line as characters (UTF-8 decoded), so that columns count.
std::u32string decode(const std::string& s);

std::vector<std::string> lines_of(const std::string& text);

// The frame of a page of the book as the screen shows it, from line `top`:
// its corners, junctions and vertical bars in their columns, rows 1 to 9.
void expect_page_frame(const std::vector<std::string>& lines, size_t top);

class Tmux {
public:
    explicit Tmux(std::string tmux);
    ~Tmux();
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // Starts `command` in the window; false when tmux could not.
    bool start(const std::string& command);
    void type(const std::string& keys);             // literal bytes
    void keys(const std::vector<std::string>& names);  // tmux key names (Up, BSpace, F1)
    void enter();
    // The visible screen; with colours as escape sequences when asked.
    std::string screen(bool colours = false);
    // Waits (at most 10 s) until the screen shows `text`.
    bool wait_for(const std::string& text);

private:
    std::string run(std::vector<std::string> args);
    std::string tmux_;
    std::string socket_;
};
