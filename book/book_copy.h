// A book as one program read it or means to write it: the owner's name
// and the entries in file order, in the book's fixed fields.  The door,
// pelvadm and the write-back's comparison all read it with the one book
// reader (book/book_reader.h), so two copies of one file are always equal.
#pragma once

#include <string>
#include <vector>

#include "book/book_fields.h"
#include "common/bounded.h"

struct BookEntry {
    char address[BOOK_ADDRESS_SIZE];
    char note[BOOK_NOTE_SIZE];
};

struct BookCopy {
    char owner[BOOK_OWNER_SIZE] = {0};
    std::vector<BookEntry> entries;
    // The file ended inside its last entry (its address without a note, or
    // a line without its line end): that entry may be cut, and entries
    // after it may be missing.
    bool cut = false;
};

enum class BookFound { Read, Missing, Unreadable };

// Reads book file `path` (found whatever the letter case) into `copy`.
// Unreadable: it is there but could not be opened or read to its end.
BookFound book_read_copy(const char* path, BookCopy& copy);
// Whether book file `path` is `expected` (book_same), read entry by entry
// without keeping a copy: the write-back's comparison costs one read.
// With image, *identical also tells whether the file holds exactly the
// bytes of image (and is `expected`), from the same single read.
BookFound book_read_same(const char* path, const BookCopy& expected, bool& same,
                         const std::string* image = nullptr, bool* identical = nullptr);

// Same owner (byte for byte), same entries in the same order, same ending.
bool book_same(const BookCopy& a, const BookCopy& b);
// Same address and note, a blank note being the "None" it is stored as.
bool book_same_entry(const BookEntry& a, const BookEntry& b);

// A copy of entries held in some other fixed-field type (the door's list,
// pelvadm's entries): anything with `address` and `note` fields.
template <typename Entry>
BookEntry book_entry_of(const Entry& e) {
    BookEntry b{};
    copy_field(b.address, e.address);
    copy_field(b.note, e.note);
    return b;
}
