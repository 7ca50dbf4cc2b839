// Reading a book file as a book: the owner's name line, then each entry as
// its address line and the note line after it, over the book's line rule
// (book/book_lines.h).  The door's load, the write-back's comparison and
// pelvadm's check all pair the lines here, so they read one file alike.
#pragma once

#include <cstddef>
#include <string>

#include "book/book_lines.h"

// What one entry's read found beside its two fields.
struct BookEntryRead {
    size_t address_length = 0;   // the lines' lengths before any cut
    size_t note_length = 0;
    bool has_note = false;       // a note line followed the address
    bool whole = false;          // ... and ended in LF: the entry is not cut
};

class BookEntryReader {
public:
    // Opens book file `path`, found whatever the letter case of its name.
    bool open(const char* path);
    void close() { in_.close(); }
    // The owner's name line into dst (size bytes, always terminated);
    // false, with dst empty, when the file holds no line at all.  *length:
    // the line's length before any cut.
    bool owner(char* dst, size_t size, size_t* length = nullptr);
    // The next entry into address and note; false when no address line
    // follows.  An address with no note line after it leaves note empty.
    bool entry(char* address, size_t address_size, char* note, size_t note_size, BookEntryRead* read = nullptr);
    // The same into the fields of any entry type with `address` and `note`.
    template <typename Entry>
    bool entry(Entry& e, BookEntryRead* read = nullptr) {
        return entry(e.address, sizeof e.address, e.note, sizeof e.note, read);
    }
    // The file ended inside the last line read: the owner line, or the last
    // entry (its address without a note, or a note without its line end),
    // may be cut, and entries after it may be missing.
    bool cut() const { return cut_; }
    // A read failed: what was read is not the whole file.
    bool failed() const { return in_.failed(); }
    // The byte-for-byte comparison of the file with an image
    // (BookFileReader::compare_with, identical).
    void compare_with(const std::string* image) { in_.compare_with(image); }
    bool identical() { return in_.identical(); }

private:
    BookFileReader in_;
    bool cut_ = false;
};
