// The sizes of a book entry's two fields and the name of a book file.
//
// A field holds one byte less than its size (the terminating NUL); the door
// lets a caller type fewer characters than that, so the longer entries of a
// book come only from ADDRESS.DAT, the converter or an editor.
#pragma once

#include <cstddef>

enum : size_t {
    BOOK_ADDRESS_SIZE = 75,   // the address field: 74 characters
    BOOK_NOTE_SIZE = 40,      // the note field: 39 characters
    BOOK_ADDRESS_TYPED = 70,  // the longest address a caller can type
    BOOK_NOTE_TYPED = 35,     // the longest note a caller can type
    // The owner's name line as read: longer than any user name, so a
    // longer line cut here never compares equal to the caller's name.
    BOOK_OWNER_SIZE = 81,
};

// The largest user number a door can be given (16 bits).
constexpr long BOOK_MAX_USER = 65535;

// "PV<user>.ADD", the book of user number `user` in the door directory.
void book_path(char* out, size_t size, long user);
// The user number of a book file name ("PV12.ADD" in any letter case, no
// leading zeros, 1..BOOK_MAX_USER), or -1 when the name is no book's.
long book_user_of(const char* name);
