// The sizes of a book entry's two fields and the largest user number.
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
