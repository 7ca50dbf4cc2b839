// The sysop's tool pelvadm: what its subcommands share.  Exit codes,
// reports on standard output and errors on standard error, the options of
// the command line, and a caller's book loaded whole with everything that
// is wrong with it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "book/book_copy.h"
#include "book/book_fields.h"
#include "book/book_name.h"

// Exit codes (the manual page lists them).
enum AdmExit {
    ADM_OK = 0,        // done; nothing wrong
    ADM_USAGE = 1,     // the command line is wrong
    ADM_PROBLEM = 2,   // done, and something is wrong: check or verify found
                       // a problem, import left entries out
    ADM_FILE = 3,      // a book or a file cannot be read or written
    ADM_HELD = 4,      // a door holds the book now: nothing was written
};

// Reports to the sysop (standard output) and errors (standard error,
// "pelvadm: " in front).
void adm_say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void adm_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void adm_write_stdout(const std::string& bytes);

struct AdmArgs {
    std::vector<const char*> words;   // the subcommand's own arguments
    const char* dir = nullptr;        // --dir: the door directory
    const char* format = nullptr;     // --format
    const char* output = nullptr;     // -o
    const char* owner = nullptr;      // --owner
    bool replace = false;             // --replace
};

int adm_check(const AdmArgs& args);
int adm_books(const AdmArgs& args);
int adm_show(const AdmArgs& args);
int adm_export(const AdmArgs& args);
int adm_import(const AdmArgs& args);
int adm_verify(const AdmArgs& args);
int adm_repair(const AdmArgs& args);

// Into the door directory (--dir, else the current one), where the books,
// ADDRESS.DAT and the lock file are; false (reported) when it cannot.
bool adm_enter_door_dir(const AdmArgs& args);
// A user number as a word of the command line: 1..65535, digits only.
bool adm_user_number(const char* word, long& user);
// The same, with the message when it is none.
bool adm_user_arg(const char* word, long& user);
// The book of the user number in args.words[0], loaded from the door
// directory; ADM_OK, or the exit code after the message.
struct AdmBook;
int adm_user_book(const AdmArgs& args, AdmBook& book);
// -o: "-" is standard output.
bool adm_is_stdout(const char* given);
// The full path an export may write for -o `given`, named from where the
// sysop stands; ADM_OK, or the exit code after the message.
int adm_output_path(const char* given, char* path, size_t size);
// --format (vcard when not given); nullptr, reported, when unknown.
struct AdmFormat;
const AdmFormat* adm_chosen_format(const AdmArgs& args);

// The largest book or import file read (a book of 10,000 entries is about
// half a megabyte; a file this large is no book).
constexpr long long ADM_MAX_FILE = 16ll * 1024 * 1024;

// A book entry in its fixed fields: the write-back's own type, so that a
// book pelvadm means to write is handed to it without a second copy.
using AdmEntry = BookEntry;

// What can be wrong with a book, each found where it is.
enum class Damage {
    OwnerEmpty,      // the name line is empty
    OwnerLong,       // longer than any BBS user name
    AddressLong,     // the door cuts it
    NoteLong,
    LoneAddress,     // the last address has no note line
    ControlBytes,    // control bytes inside an address or a note
    OutOfOrder,
    Duplicate,
    Temporary,       // a writer's temporary left beside the book
    CtrlZ,           // a Ctrl-Z byte with entries after it
    NulBytes,        // NUL bytes, which the door passes over
    EmptyLine,       // an empty line where a note belongs
};

struct AdmFinding {
    Damage what;
    long line;             // line of the file, 0 for the file as a whole
    std::string detail;
};

struct AdmBook {
    long user = 0;
    std::string file;            // the book's name as found ("" when none)
    char owner[81] = {0};
    std::vector<AdmEntry> entries;   // as the door would load them
    bool cut = false;                // the file ends inside its last line
    std::vector<AdmFinding> damage;
    long long bytes = 0;
    long long mtime = 0;
};

// How loading went.
enum class BookRead { Ok, Missing, Link, NotFile, TooLarge, Unreadable };
// Loads PV<user>.ADD of the current directory as the door would, noting
// all damage.  Prints nothing.  A writer's temporary beside the book is
// damage only when no door has the book open (a door writing it back has
// one there), or when the caller holds the book lock itself.
BookRead adm_load_book(long user, AdmBook& book, bool lock_held = false);
// The message for a load that did not give a book, on standard error;
// returns the exit code that goes with it.
int adm_book_failure(const AdmBook& book, BookRead r);
const char* adm_damage_text(Damage d);
// One finding as verify and check print it: "entry N: kind: detail".
std::string adm_finding_text(const AdmFinding& f);

// The user numbers of the books in the current directory, in order;
// false when it cannot be read.
bool adm_book_users(std::vector<long>& users);

// Whether a door holds the book of `user` now: the book lock is only
// looked at, never taken (a door starting this moment must not be shut out).
bool adm_book_held(long user);
