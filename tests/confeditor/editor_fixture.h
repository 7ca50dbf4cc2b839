// Helpers of the configuration editor tests: a scripted local console that
// keeps every byte shown, a model of the 80 x 25 screen those bytes paint,
// and the editor run on a configuration file in a scratch folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/scratch_files.h"

// What a terminal shows after the console's bytes: characters and their
// PC text attributes.  Knows exactly the sequences the console sends.
class Screen {
public:
    Screen();
    void feed(const std::string& bytes);
    std::string row(int row) const;        // 1-based, trailing blanks cut
    char at(int row, int column) const;    // 1-based
    uint8_t attr(int row, int column) const;
    int cursor_row() const { return row_ + 1; }
    int cursor_column() const { return col_ + 1; }
    int clears() const { return clears_; }

private:
    void put(char c);
    void sgr(const std::vector<int>& params);
    char cells_[25][80];
    uint8_t attrs_[25][80];
    int row_ = 0, col_ = 0, clears_ = 0;
    uint8_t attr_ = 7;
};

// Sets LC_ALL for its lifetime (the variable that decides the console's
// character set before any other), then puts back what was there.
class PinnedLocale {
public:
    explicit PinnedLocale(const char* locale);
    ~PinnedLocale();
    PinnedLocale(const PinnedLocale&) = delete;
    PinnedLocale& operator=(const PinnedLocale&) = delete;

private:
    bool had_ = false;
    std::string saved_;
};

// Replaces the kit's console for its lifetime: keys from the script (then
// end of input), every output byte kept.  Also notes how much output there
// was each time a key was asked for, so a test can see each screen.  The
// console opened meanwhile sees the locale given (by default "C": code
// page 437 bytes as they are, whatever the terminal running the tests).
class ScriptedConsole {
public:
    explicit ScriptedConsole(const std::string& keys, const char* locale = "C");
    ~ScriptedConsole();
    ScriptedConsole(const ScriptedConsole&) = delete;
    ScriptedConsole& operator=(const ScriptedConsole&) = delete;

    std::string out;
    std::vector<size_t> asked;   // output size at each key request
    size_t keys_left() const { return keys_.size() - next_; }

    static ScriptedConsole* current;

private:
    PinnedLocale locale_;
    std::string keys_;
    size_t next_ = 0;
    friend struct ScriptedConsoleHooks;
};

// The kit, the door's settings and the editor's file name made ready for
// one run of the editor on `dir/PELVANE.CFG`.
void prepare_editor(const std::string& config_path);

// Runs Config() with `keys` on the file at `path`.
struct EditorRun {
    std::string out;             // every byte shown
    std::vector<size_t> asked;   // output size at each key request
    size_t keys_left;
    // The screen as it stood when key number `k` (0-based) was asked for;
    // past the last request: the screen at the end.
    Screen screen_at(size_t k) const;
    Screen screen() const;
};
EditorRun run_editor(const std::string& path, const std::string& keys);

// The file the editor writes for its defaults.
extern const std::string kDefaultFile;
