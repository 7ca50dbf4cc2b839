// The session screen's private state and the pieces its files share: the
// paging state, the input buffers, picking an entry by number, the page
// drawing, the help screen with its name rules, and the commands.
#pragma once

#include <cstddef>

#include "pelvane/pelvane.h"

struct ScreenState {
    AddressEntry* page_start;    // first entry of the page being shown
    AddressEntry* page_cursor;   // where drawing goes on
    bool end_flag;               // the book's last entry has been drawn
    AddressEntry* predecessor;   // entry before the one picked, when known
    int key;                     // the last command key
    char address_input[71];      // typed address, up to 70 characters
    char note_input[36];         // typed note, up to 35 characters
    char question[256];          // yes/no question with colours and address
};

extern ScreenState screen_state;
void screen_reset();   // start values (tests call it between visits)

// Where the screen's hand-off goes: the arguments of showuser that are
// passed on unchanged to send.
struct HandOff {
    const char* exec_dir;
    const char* mode_word;
    const char* internet_option;
};

// ---- page (screen_page.cpp)
void draw_pass();      // title, date line, frame, nine rows, menu line

// ---- picking and editing (screen_edit.cpp)
// A typed answer that holds nothing but blanks.
bool blank_answer(const char* text);
// Moves the page cursor to entry k ('1'..'9', or 0 for the first) of the
// page; returns the picked entry, or nullptr when the book is empty.
AddressEntry* pick_by_number(int k);
// Tells the caller that the book has no entry to pick.
void report_empty_book();
void add_command();
void edit_command();
void delete_command();
bool other_command(const HandOff& hand);   // true: the screen ends

// ---- help (screen_help.cpp)
void help_command();
// The base name split at blanks and joined with dots; a blank base name
// falls back to the user name, then to the user number.
void mailbox_name(char* out, size_t size);
