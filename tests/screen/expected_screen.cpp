// Expected caller bytes of the list drawing (see expected_screen.h).
#include "tests/screen/expected_screen.h"

#include <cstring>

namespace {

// Sequences for each default colour, taken from normal (white on black):
// a foreground letter sends its colour unless it is white, h sends bold.
struct ColourSequences {
    // The key of the table, compared as text with what colour() is given.
    const char* setting;
    // What an ANSI caller gets for it, without the leading reset: n() adds that when it is due.
    const char* ansi;
};
const ColourSequences default_colours[] = {
    {"\1g", "\033[32m"},                 // c_sen
    {"\1g\1h", "\033[32m\033[1m"},       // c_ndt
    {"\1b\1h", "\033[34m\033[1m"},       // c_bord
    {"\1c\1h", "\033[36m\033[1m"},       // c_head
    {"\1w\1h", "\033[1m"},               // c_num
    {"\1m\1h", "\033[35m\033[1m"},       // c_adds
    {"\1y\1h", "\033[33m\033[1m"},       // c_input
    {"\1c", "\033[36m"},                 // c_info
    {"\1k\1h", "\033[30m\033[1m"},       // c_empt
    {"\1r", "\033[31m"},
};

// The settings page() draws with. Each must also stand in the table above, or sequences_of() fails
// the test.
const char* const c_sen_d = "\1g";
const char* const c_ndt_d = "\1g\1h";
const char* const c_bord_d = "\1b\1h";
const char* const c_head_d = "\1c\1h";
const char* const c_num_d = "\1w\1h";
const char* const c_adds_d = "\1m\1h";
const char* const c_empt_d = "\1k\1h";

// Cuts or fills to exactly the given width: pad("abc", 5) gives "abc" and two blanks, and a longer
// text loses its end.
std::string pad(const std::string& s, size_t width) {
    std::string p = s.substr(0, width);
    p.resize(width, ' ');
    return p;
}

}  // namespace

std::string ExpectedScreen::sequences_of(const char* setting) {
    // strcmp is needed because two equal literals need not share one address.
    for (const ColourSequences& c : default_colours)
        if (strcmp(c.setting, setting) == 0) return c.ansi;
    // This marks the test as failed but does not stop it, so the empty string lets the rest of the
    // drawing be built.
    ADD_FAILURE() << "no expected sequences for a colour setting";
    return "";
}

// The runs of 5, 27 and 43 with four corner or tee characters make 79 columns. The rows in page()
// must fill the same widths, or the bars would not line up.
std::string ExpectedScreen::frame(char left, char fill, char tee, char right) {
    return std::string(1, left) + std::string(5, fill) + tee + std::string(27, fill) + tee +
           std::string(43, fill) + right + "\r\n";
}

// Each ~ in the line marks the next character as a hot key. An ANSI caller sees it in bright
// white, any other caller in brackets, so "~1-~9" becomes "(1)-(9)".
ExpectedScreen& ExpectedScreen::menu() {
    const std::string line =
        "~Beginning, ~More, ~Add, ~Delete, ~Edit, Address ~1-~9, ~Other, ~Help or ~Quit";
    const char* low = "\033[32m";
    // The reset is sent only when a colour is still in force, as it is after the bottom frame of
    // page().
    if (ansi_) s_ += std::string(normal_ ? "" : "\033[0m") + low;
    for (size_t i = 0; i < line.size(); i++) {
        if (line[i] == '~' && i + 1 < line.size()) {
            char hot = line[++i];
            // The reset after the hot key also ends the low green, so green has to be sent again
            // for the text that follows.
            if (ansi_)
                s_ += std::string("\033[1m\033[37m") + hot + "\033[0m" + low;
            else
                s_ += std::string("(") + hot + ")";
        } else {
            s_ += line[i];
        }
    }
    if (ansi_) s_ += "\033[0m";
    // The line ends in the normal attribute, so a drawing that follows on the same object starts
    // without a reset.
    normal_ = true;
    return *this;
}

// Builds the drawing in the order it is sent, since the bytes are compared as one string. A
// colour() call stands even where the colour stays the same, because each one sends its reset and
// codes again.
ExpectedScreen& ExpectedScreen::page(const std::string& date, const std::string& time,
                                     const std::vector<ShownRow>& rows) {
    cls().n().text(std::string(28, ' ')).colour(c_head_d).text("Pelvane 2.23\r\n");
    colour(c_sen_d).text("Todays date is ").colour(c_ndt_d).text(date + " ");
    colour(c_sen_d).text("and the local time is ").colour(c_ndt_d).text(time);
    n().text(".\r\n\r\n");

    colour(c_bord_d).text(frame('\xc9', '\xcd', '\xcb', '\xbb'));
    colour(c_bord_d).text("\xba ").colour(c_head_d).text("Num ");
    colour(c_bord_d).text("\xba").colour(c_head_d).text(" NetMail addresses         ");
    colour(c_bord_d).text("\xba").colour(c_head_d).text(" Notes for each address                    ");
    colour(c_bord_d).text("\xba\r\n");
    colour(c_bord_d).text(frame('\xc7', '\xc4', '\xd7', '\xb6'));

    // Always nine rows: those past the end of the list are drawn as Empty in the colour for empty
    // rows, and entries after the ninth are not drawn.
    for (size_t i = 0; i < 9; i++) {
        const bool filled = i < rows.size();
        const char* num = filled ? c_num_d : c_empt_d;
        const char* body = filled ? c_adds_d : c_empt_d;
        const std::string address = filled ? rows[i].address : "Empty";
        const std::string note = filled ? rows[i].note : "Empty";
        // Two blanks, the digit and two blanks fill the 5 columns of the frame's first part.
        colour(c_bord_d).text("\xba  ").colour(num).text(std::to_string(i + 1) + "  ");
        colour(c_bord_d).text("\xba ").colour(body).text(pad(address, 25) + " ");
        // One blank, "Note: " with 6, the note cut to 35 and one blank make 43. The address column
        // above is 1 + 25 + 1 = 27 in the same way.
        colour(c_bord_d).text("\xba ").colour(num).text("Note: ").colour(body).text(pad(note, 35) + " ");
        colour(c_bord_d).text("\xba\r\n");
    }
    colour(c_bord_d).text(frame('\xc8', '\xcd', '\xca', '\xbc'));
    return menu();
}
