// The book file's name, both ways: from a user number and back.  Readers
// find a book in any letter case; the text writer replaces an existing file
// under its own name, so a book copied as "pv12.add" stays one file.
#pragma once

#include <cstddef>

#include "book/book_fields.h"

// "PV<user>.ADD", the book of user number `user` in the door directory.
void book_path(char* out, size_t size, long user);
// The user number of a book file name ("PV12.ADD" in any letter case, no
// leading zeros, 1..BOOK_MAX_USER), or -1 when the name is no book's.
long book_user_of(const char* name);
