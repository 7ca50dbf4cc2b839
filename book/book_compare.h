// The book comparison: the one case-insensitive ordering and equality test
// of every program that reads or writes a book (book order, duplicates,
// the door's option words).
#pragma once

// a-z folded to A-Z, unsigned bytes, a proper beginning first; <0, 0, >0.
int book_compare(const char* a, const char* b);
