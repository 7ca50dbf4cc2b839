// Pieces of the address book store shared by its files (and its tests):
// the book line reader, the new-book maker, the book file's name and the
// entry allocator that a test may replace to simulate a full heap.
#pragma once

#include <cstddef>

#include "host/host.h"
#include "pelvane/pelvane.h"

// Reads a book file (or ADDRESS.DAT) line by line.  CR and NUL bytes are
// ignored wherever they stand, Ctrl-Z ends the file, and after every line
// all following white space is skipped, so line 1 starts at the very first
// byte and every later line at its first non-blank byte.  A line longer
// than its field is cut there and the rest of that line is dropped.
class BookReader {
public:
    bool open(const char* path);   // found whatever the letter case
    void close();
    bool is_open() const { return in_.is_open(); }
    // The next line into dst (NUL-terminated, at most size - 1 bytes).
    // false, with dst empty, when the file has ended before the line.
    bool read_line(char* dst, size_t size);
    // A read failed: what was read is not the whole file.
    bool failed() const { return in_.failed(); }

private:
    int next();        // next byte that counts, -1 at the end
    int peek();
    HostTextIn in_;
    int held_ = -2;    // one byte looked at but not taken (-2: none)
    bool ended_ = false;
};

// "PV<user_number>.ADD", the name a new book gets.
void book_file_name(char* out, size_t size);
// Set when the caller's book could not be read to its end: the book in
// memory is then not the whole book, and the file is kept as it is.
extern bool book_unreadable;

// Creates the caller's new book `path` (the caller's name, then ADDRESS.DAT
// or the built-in entries) and opens it in `reader` at its start.  Ends the
// program with exit code 1 when the file cannot be created or reopened.
void newfile(const char* path, const char* internet_option, BookReader& reader);

// The built-in entries of a new book when there is no ADDRESS.DAT.
extern const char book_maker_fidonet[];
extern const char book_maker_internet[];

// Allocation of one entry; nullptr when the heap is exhausted.  Tests put a
// failing allocator here; book_entry_alloc_reset() restores the real one.
extern AddressEntry* (*book_entry_alloc)();
void book_entry_alloc_reset();
void book_entry_free(AddressEntry* entry);
