// The pieces of pelvadm import: reading the file, turning its entries
// into book entries by the door's rules, and merging them into a book.
#pragma once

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
// field.  false, with why set, when the door could not hold it.
bool adm_card_entry(const AdmCard& card, AdmEntry& entry, std::string& why);

// Sorts entries by the book comparison, keeping the first of equal ones;
// returns how many were dropped as duplicates.
size_t adm_sort_book(std::vector<AdmEntry>& entries);
// The imported entries merged into the book's: sorted by the book
// comparison, no two equal; an imported entry equal to one already there
// (or to an earlier one of the file) is left out and named.
struct AdmImported {
    AdmEntry entry;
    long where;   // line or record of the file
};
struct AdmMerged {
    size_t added = 0;
    struct Duplicate {
        long where;
        std::string given, kept;   // the file's address, the book's
    };
    std::vector<Duplicate> duplicates;
};
AdmMerged adm_merge(std::vector<AdmEntry>& book, const std::vector<AdmImported>& imported);

// Writes the book (owner, entries) into `name` as the door writes one back
// (book/book_write_back.h): whole while the book on disk is still `loaded`
// (read before the book was loaded), else merged into it, which is said.
// `loaded` becomes the book now on disk.  false on failure.
bool adm_write_book(const char* name, BookCopy& loaded, const char* owner, const std::vector<AdmEntry>& entries);
