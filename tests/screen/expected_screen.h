// The bytes a caller receives for one drawing of the list, worked out by
// hand from the screen's texts and the terminal's attribute rules, for the
// door's default colours.  Every colour setting is printed after "\1n", so
// for an ANSI caller each one is "\033[0m" (when the attribute is not
// normal already) followed by the sequences of its codes taken from normal.
#pragma once

#include <string>
#include <vector>

#include "tests/screen/screen_fixture.h"

class ExpectedScreen {
public:
    explicit ExpectedScreen(bool ansi) : ansi_(ansi) {}

    // "\1l" / cls at the top of a screen (the line counter is below 2).
    ExpectedScreen& cls() {
        s_ += ansi_ ? "\033[2J\033[H" : "\f";
        return *this;
    }
    // "\1n"
    ExpectedScreen& n() {
        if (ansi_ && !normal_) s_ += "\033[0m";
        normal_ = true;
        return *this;
    }
    // "\1n" followed by a default colour setting.
    ExpectedScreen& colour(const char* setting) {
        n();
        if (ansi_) s_ += sequences_of(setting);
        normal_ = false;
        return *this;
    }
    ExpectedScreen& text(const std::string& t) {
        s_ += t;
        return *this;
    }

    // The menu line through mnemonics (low green, hot keys bright white).
    ExpectedScreen& menu();
    // One whole drawing: title to menu line.
    ExpectedScreen& page(const std::string& date, const std::string& time,
                         const std::vector<ShownRow>& rows);
    // The echo of a command key from getkeys.
    ExpectedScreen& key_echo(char key) {
        s_ += key;
        s_ += "\r\n";
        return *this;
    }

    const std::string& str() const { return s_; }

    // The frame line of the border colour: left, fill, tee, right.
    static std::string frame(char left, char fill, char tee, char right);

private:
    static std::string sequences_of(const char* setting);
    bool ansi_;
    bool normal_ = true;
    std::string s_;
};
