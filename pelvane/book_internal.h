// Pieces of the address book store shared by its files (and its tests):
// the new-book maker, the read-error mark and the entry allocator that a
// test may replace to simulate a full heap.
#pragma once

#include <cstddef>

#include "book/book_copy.h"
#include "book/book_lines.h"
#include "book/book_name.h"
#include "book/book_reader.h"
#include "host/host.h"
#include "pelvane/pelvane.h"

// Set when the caller's book could not be read to its end: the book in
// memory is then not the whole book, and the file is kept as it is.
extern bool book_unreadable;
// The book as the door loaded it (or last wrote it): what the write-back
// compares the book on disk with, to keep what another program saved.
extern BookCopy book_loaded;
// The number of entries in the list headed by `head`.
size_t book_length();

// Creates the caller's new book `path` (the caller's name, then ADDRESS.DAT
// or the built-in entries) and opens it in `reader` at its start.  Ends the
// program with exit code 1 when the file cannot be created or reopened.
void newfile(const char* path, const char* internet_option, BookEntryReader& reader);

// The built-in entries of a new book when there is no ADDRESS.DAT.
extern const char book_maker_fidonet[];
extern const char book_maker_internet[];

// Allocation of one entry; nullptr when the heap is exhausted.  Tests put a
// failing allocator here; book_entry_alloc_reset() restores the real one.
extern AddressEntry* (*book_entry_alloc)();
void book_entry_alloc_reset();
void book_entry_free(AddressEntry* entry);
