// The session screen's commands that read lines: picking an entry by its
// number on the page, the add loop, editing, deleting, and sending to an
// address typed in (Other).
#include <cstring>

#include "common/bounded.h"
#include "mylibs/bbsio.h"
#include "pelvane/screen.h"

namespace {

// The example of the add screen: a fictional person at a fictional firm.
const char example_internet_address[] = "Ada.Lovett@harborworks.example";

// Reads a line into an emptied buffer, so that an aborted input (which
// leaves the buffer as it was) reads as blank instead of as the previous
// answer.
void read_line(char* buffer, size_t size, int maxlen) {
    memset(buffer, 0, size);
    getstr(buffer, maxlen, K_LINE);
}

void read_address() {
    read_line(screen_state.address_input, sizeof screen_state.address_input, 70);
}

// A blank note is stored as "None", so that every note line in the book
// file holds something.
void read_note() {
    char* note = screen_state.note_input;
    read_line(note, sizeof screen_state.note_input, 35);
    if (blank_answer(note)) copy_field(screen_state.note_input, "None");
}

// Before the picked entry goes away, a page that began with it begins with
// the entry after it; when that was the book's last, the first page follows.
void move_page_start_off_pick() {
    ScreenState& s = screen_state;
    if (s.predecessor) return;
    if (!s.page_start->next) s.end_flag = true;
    s.page_start = s.page_start->next;
}

// The number key of an Edit or Delete; nullptr when the book is empty (then
// nothing is asked).
AddressEntry* ask_number(const char* prompt) {
    if (!screen_state.page_start) {
        report_empty_book();
        return nullptr;
    }
    bprintf("\1n%s%s", c_input, prompt);
    char keys[] = "123456789";
    int k = getkeys(keys, -1);
    screen_state.end_flag = false;
    return pick_by_number(k);
}

void print_examples() {
    if (book_compare(int_add, "NONE") != 0)
        bprintf("     \1n%sInternet - Example Address: \1n%s%s\r\n", c_info, c_adds,
                example_internet_address);
    if (book_compare(fido_add, "NONE") != 0)
        bprintf("     \1n%sFidonet  - Example Address: \1n%sFirstname Lastname@Zone:Net/Node\r\n",
                c_info, c_adds);
    if (book_compare(qwk_add, "NONE") != 0)
        bprintf("     \1n%sQWK      - Example Address: \1n%sUsername@QWK_ADD\r\n\r\n", c_info,
                c_adds);
}

}  // namespace

// Blank is what sorts before 36 blanks (the empty line, up to 35 blanks)
// and also any longer run of blanks: a blank address line cannot be stored,
// since reading the book skips blank lines and would pair the rest wrongly.
bool blank_answer(const char* text) {
    static const char blanks[] = "                                    ";   // 36
    if (book_compare(text, blanks) < 0) return true;
    return text[strspn(text, " ")] == '\0';
}

AddressEntry* pick_by_number(int k) {
    ScreenState& s = screen_state;
    s.page_cursor = s.page_start;
    s.predecessor = nullptr;
    if (!s.page_cursor) return nullptr;
    int steps = (k >= '1' && k <= '9') ? k - '1' : 0;
    for (int i = 0; i < steps; i++) {
        if (!s.page_cursor->next) break;
        s.predecessor = s.page_cursor;
        s.page_cursor = s.page_cursor->next;
    }
    return s.page_cursor;
}

void report_empty_book() {
    bprintf("\r\n\1n%sYour address book is empty: there is no address to pick.\r\n", c_info);
    pause();
}

void add_command() {
    ScreenState& s = screen_state;
    s.page_cursor = head;
    bprintf("\1n\1l\r\n\r\n%sThis system supports the following e-mail formats:\r\n\r\n", c_info);
    print_examples();
    bprintf("\1n\r\n%sYou may add any of the listed types to your address book.\r\n", c_info);
    do {
        bprintf("\r\n\r\n\1n%sPlease enter the new address to add to your list:\r\n", c_input);
        bprintf("\1n%sAdd:\1n%s ", c_input, c_adds);
        read_address();
        if (blank_answer(s.address_input)) break;
        bprintf("\1n%sPlease enter a note for this address:\r\n", c_input);
        bprintf("\1n%sNote:\1n%s ", c_input, c_adds);
        read_note();
        add_address(s.address_input, s.note_input);
    } while (!noyes("Would you like to add another address"));
    s.page_cursor = head;
}

void edit_command() {
    ScreenState& s = screen_state;
    AddressEntry* picked = ask_number("Enter the number of the address to edit : ");
    if (!picked) return;
    format_bounded(s.question, sizeof s.question, "\1n%sEdit: \1n%s%s \1n%s ", c_input, c_info,
                   picked->address, c_input);
    if (!yesno(s.question)) {
        s.page_cursor = s.page_start;
        return;
    }
    move_page_start_off_pick();

    cls();
    bprintf("\1n%sOld Address: \1n%s%s\r\n", c_input, c_info, picked->address);
    bprintf("\1n%sOld Note:    \1n%s%s\r\n", c_input, c_info, picked->note);
    bprintf("\r\n\r\n\1n%sPlease enter the updated address:\r\n", c_input);
    bprintf("\1n%sAddress:\1n%s ", c_input, c_adds);
    read_address();
    // Nothing changes; the page cursor stays on the picked entry.
    if (blank_answer(s.address_input)) return;
    bprintf("\1n%sPlease enter the updated note for this address:\r\n", c_input);
    bprintf("\1n%sNote:\1n%s ", c_input, c_adds);
    read_note();

    del_address(s.predecessor, picked);
    add_address(s.address_input, s.note_input);
    s.page_cursor = s.page_start;
}

void delete_command() {
    ScreenState& s = screen_state;
    AddressEntry* picked = ask_number("Enter the number of the address to delete : ");
    if (!picked) return;
    format_bounded(s.question, sizeof s.question, "\1n%sDelete: \1r%s \1n%s ", c_input,
                   picked->address, c_input);
    if (!noyes(s.question)) {
        move_page_start_off_pick();
        del_address(s.predecessor, picked);
    }
    s.page_cursor = s.page_start;
}

bool other_command(const HandOff& hand) {
    ScreenState& s = screen_state;
    bprintf("\1l\1n%sPlease enter the address to send mail to:\r\n\1n%sAddress: \1n%s", c_info,
            c_input, c_adds);
    read_address();
    if (blank_answer(s.address_input)) return false;
    if (yesno("Would you like to add this address to your list")) {
        bprintf("\1n%sEnter a note for this address:\r\n\1n%sNote: \1n%s", c_info, c_input, c_adds);
        read_note();
        add_address(s.address_input, s.note_input);
    }
    send(s.address_input, hand.exec_dir, hand.internet_option, hand.mode_word);
    return true;
}
