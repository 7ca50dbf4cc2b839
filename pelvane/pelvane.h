// The door's own module: start-up and exit, the address book, the session
// screen, the mail hand-off, the configuration handler and the editor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "book/book_compare.h"
#include "book/book_fields.h"

// ---- start-up and exit
extern char configfile[128];
extern char executable[13];
// configfile from the program's own path: a three-letter extension is
// replaced by CFG, any other name gets ".cfg" appended.
void make_configfile(const char* own_path);
int pelvane_main(int argc, char** argv);
[[noreturn]] void command_line();
void InitPelvane();
void BeforeExitFunction();

// ---- settings
extern char internet[25];
extern char timezones[15];
extern char c_sen[25], c_ndt[25], c_bord[25], c_head[25], c_num[25];
extern char c_adds[25], c_input[25], c_info[25], c_empt[25];
extern char int_add[50], fido_add[25], qwk_add[25];
extern char realnames;
void pelvane_settings_defaults();   // the door defaults of InitPelvane
void MyConfig(char* keyword, char* options);

// One setting kept as text in a field of fixed size, under the keyword its
// line starts with (as the editor writes it; the reader takes any case).
struct TextSetting {
    const char* key;
    char* field;
    size_t size;
    bool kit;      // stored by the kit's own reader, not by MyConfig
    bool colour;   // a setting of Ctrl-A colour codes
};
// The file's first 16 lines, in the order the editor writes them: every
// keyword the door reads into a field, and the kit's two names.
constexpr int kTextSettingCount = 16;
extern const TextSetting kTextSettings[kTextSettingCount];

// ---- address book
struct AddressEntry {
    char address[BOOK_ADDRESS_SIZE];   // 75 bytes
    char note[BOOK_NOTE_SIZE];         // 40 bytes
    AddressEntry* next;
};
extern AddressEntry* head;   // sorted by book_compare, no two alike
void read_add(const char* internet_option);
void add_address(const char* address, const char* note);
void del_address(AddressEntry* prev, AddressEntry* entry);
int write_user();
void book_clear();   // frees the list (tests)
// Takes the caller's book for this visit (held until the program ends).
// false: another node's door has it open; the caller has been told so and
// the visit ends there, without hand-off or write-back.
bool hold_book();
void release_book();   // lets go of it (tests)

// ---- session screen and hand-off
void showuser(const char* exec_dir, const char* mode_word,
              const char* internet_option, const char* timezones_setting);
// Removes the module an earlier visit on this node compiled: if this visit
// ends without a hand-off (or its hand-off fails), the BBS must not run the
// last caller's module and type that caller's address for this one.
void remove_old_module(const char* exec_dir);
void send(const char* address, const char* exec_dir,
          const char* internet_option, const char* mode_word);

// ---- configuration editor
void Config();
