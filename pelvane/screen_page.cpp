// One drawing of the session screen: the title (which clears the caller's
// screen), the date line in the configured zone, the 79-column frame in
// code page 437 box characters with nine rows of the book, and the menu.
#include <cstring>

#include "common/bounded.h"
#include "doorkit/kit.h"
#include "mylibs/bbsio.h"
#include "pelvane/screen.h"

namespace {

// Code page 437 box characters.
enum : unsigned char {
    DBL_HORIZ = 0xCD,
    DBL_VERT = 0xBA,
    DBL_TOP_LEFT = 0xC9,
    DBL_TOP_TEE = 0xCB,
    DBL_TOP_RIGHT = 0xBB,
    DBL_BOTTOM_LEFT = 0xC8,
    DBL_BOTTOM_TEE = 0xCA,
    DBL_BOTTOM_RIGHT = 0xBC,
    THIN_HORIZ = 0xC4,
    RULE_LEFT = 0xC7,     // double vertical, single right
    RULE_CROSS = 0xD7,    // double vertical, single horizontal
    RULE_RIGHT = 0xB6,    // double vertical, single left
};

// Column widths between the borders: number, address, note.
constexpr int NUM_COLS = 5, ADDR_COLS = 27, NOTE_COLS = 43;

// One horizontal line of the frame in the border colour.
void frame_line(unsigned char left, unsigned char fill, unsigned char tee, unsigned char right) {
    char line[NUM_COLS + ADDR_COLS + NOTE_COLS + 4 + 3];
    size_t n = 0;
    auto put = [&](unsigned char c, int count) {
        for (int i = 0; i < count; i++) line[n++] = static_cast<char>(c);
    };
    put(left, 1);
    put(fill, NUM_COLS);
    put(tee, 1);
    put(fill, ADDR_COLS);
    put(tee, 1);
    put(fill, NOTE_COLS);
    put(right, 1);
    line[n++] = '\r';
    line[n++] = '\n';
    line[n] = '\0';
    bprintf("\1n%s", c_bord);
    bputs(line);
}

void title_and_date() {
    const long now = host_time();
    char time_text[25];
    char date_text[50];
    host_strftime(time_text, sizeof time_text, "%I:%M%p", now);
    host_strftime(date_text, sizeof date_text, "%A, %B %d, %Y", now);

    bprintf("\1l\1n                            %s%s\r\n", c_head, kit_control.kit_prog_name);
    bprintf("\1n%sTodays date is \1n%s%s \1n%sand the local time is \1n%s%s\1n.\r\n\r\n", c_sen,
            c_ndt, date_text, c_sen, c_ndt, time_text);
}

void heading() {
    frame_line(DBL_TOP_LEFT, DBL_HORIZ, DBL_TOP_TEE, DBL_TOP_RIGHT);
    bprintf("\1n%s\xba \1n%sNum \1n%s\xba\1n%s NetMail addresses         \1n%s\xba\1n%s"
            " Notes for each address                    \1n%s\xba\r\n",
            c_bord, c_head, c_bord, c_head, c_bord, c_head, c_bord);
    frame_line(RULE_LEFT, THIN_HORIZ, RULE_CROSS, RULE_RIGHT);
}

const char row_format[] =
    "\1n%s\xba  \1n%s%d  \1n%s\xba \1n%s%-25.25s \1n%s\xba \1n%sNote: \1n%s%-35.35s \1n%s\xba\r\n";

void filled_row(int i, const AddressEntry* entry) {
    bprintf(row_format, c_bord, c_num, i, c_bord, c_adds, entry->address, c_bord, c_num, c_adds,
            entry->note, c_bord);
}

void empty_row(int i) {
    bprintf(row_format, c_bord, c_empt, i, c_bord, c_empt, "Empty", c_bord, c_empt, c_empt, "Empty",
            c_bord);
}

// Rows 1-9 from the page cursor on.  The cursor stops on the book's last
// entry and the end flag remembers that it has been drawn.
void rows() {
    ScreenState& s = screen_state;
    if (s.end_flag || !s.page_cursor) {
        s.page_start = head;
        s.page_cursor = head;
    } else {
        s.page_start = s.page_cursor;
    }
    s.end_flag = false;

    for (int i = 1; i <= 9; i++) {
        if (!s.page_cursor || (!s.page_cursor->next && s.end_flag)) {
            empty_row(i);
        } else if (!s.page_cursor->next) {
            filled_row(i, s.page_cursor);
            s.end_flag = true;
        } else {
            filled_row(i, s.page_cursor);
            s.page_cursor = s.page_cursor->next;
        }
    }
}

}  // namespace

void draw_pass() {
    title_and_date();
    heading();
    rows();
    frame_line(DBL_BOTTOM_LEFT, DBL_HORIZ, DBL_BOTTOM_TEE, DBL_BOTTOM_RIGHT);
    mnemonics("~Beginning, ~More, ~Add, ~Delete, ~Edit, Address ~1-~9, ~Other, ~Help or ~Quit");
}
