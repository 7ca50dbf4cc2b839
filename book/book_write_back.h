// Writing a book back without overwriting what another program saved.
//
// The book lock keeps one caller's programs apart; this is the second
// guard, for a lock that was unusable or lost (a file server that restarted
// forgets its locks).  The book on disk is read again just before the
// write: when it is still the one this program loaded (or last wrote), the
// program's book is written whole as always; when it is not, the program's
// own changes are merged into it (book/book_merge.h) and that is written.
// A book that has gone, been emptied or now belongs to another name is
// written whole, as the door would make it new; one that cannot be read is
// left as it is.
#pragma once

#include "book/book_copy.h"

enum class BookWriteBack {
    Written,   // as loaded on disk (or gone): this program's book written
    Merged,    // changed elsewhere: both sets of changes were kept
    Failed,    // nothing written: the book on disk is as it was
};

// Writes `ours` as book `path`.  `base` is the book as this program loaded
// or last wrote it; after a write it is the book now on disk.
BookWriteBack book_write_back(const char* path, BookCopy& base, BookCopy ours);
