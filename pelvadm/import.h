// The pieces of pelvadm import: reading the file, turning its entries
// into book entries by the door's rules, and merging them into a book.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "book/book_copy.h"
#include "pelvadm/adm.h"
#include "pelvadm/formats.h"

// The book lock taken by an import or a repair, let go at its end.
struct AdmHeldLock {
    int handle = -1;
    ~AdmHeldLock();
};

// ADM_OK with the file's bytes, or the exit code after the message.
int adm_read_import_file(const char* path, std::string& data);

// The card as a book entry, by the door's rules: code page 437, leading
// blanks dropped, a blank note stored as "None", nothing longer than its
// field.  false, with why set, when the door could not hold it; true with
// why set when a name that would be the note could not be held and the
// entry takes the note None instead.  Every why names the file's field.
bool adm_card_entry(const AdmCard& card, AdmEntry& entry, std::string& why);

// The entries taken from an import file, their text kept once (address
// and note, each ended by a NUL), so that a file of many small entries
// takes little more memory than the file itself: eight bytes an entry
// besides its text (an import file is at most ADM_MAX_FILE bytes, so its
// offsets and line numbers fit in 32 bits).
struct AdmImports {
    struct Item {
        uint32_t at;      // of the address in text; the note follows it
        uint32_t where;   // line or record of the file
    };
    std::string text;
    std::vector<Item> items;
    void add(const AdmEntry& e, long where);
    // Once the file is read: no room kept beyond what is held.
    void shrink();
    const char* address(const Item& i) const { return text.c_str() + i.at; }
    const char* note(const Item& i) const { return address(i) + strlen(address(i)) + 1; }
};

// The old book copied whole to PV<user>.BAK before it is replaced; false
// when it cannot be.
bool adm_keep_old(const AdmBook& book, char* bak, size_t size);

// Sorts entries by the book comparison, keeping the first of equal ones;
// returns how many were dropped as duplicates.
size_t adm_sort_book(std::vector<AdmEntry>& entries);
// The imported entries merged into the book's: sorted by the book
// comparison, no two equal; an imported entry equal to one already there
// (or to an earlier one of the file) is left out and named.
struct AdmMerged {
    std::vector<AdmEntry> entries;   // the merged book
    size_t added = 0;
    struct Duplicate {
        long where;
        std::string given, kept;   // the file's address, the book's
    };
    std::vector<Duplicate> duplicates;
};
// `book` is left as it is (a sorted copy is made only when it is out of
// order); `imported` is used up (its items are put in book order and its
// memory is let go before the merged book is returned).
AdmMerged adm_merge(const std::vector<AdmEntry>& book, AdmImports&& imported);

// The message that a door has `book` open now; returns ADM_HELD.
int adm_refuse_held(const char* book);

// Writes the book (owner, entries) into `name` as the door writes one back
// (book/book_write_back.h): whole while the book on disk is still `loaded`
// (read before the book was loaded), else merged into it, which is said.
// `entries` are moved into the write, not copied; `loaded` becomes the book
// now on disk.  false on failure.
bool adm_write_book(const char* name, BookCopy& loaded, const char* owner, std::vector<AdmEntry>&& entries);
// The book as it was loaded, as the write compares the book on disk with
// it: the one read serves both, its entries moved out of `book`, not
// copied.  Empty when nothing was loaded.
BookCopy adm_loaded_copy(AdmBook& book, BookRead r);
