// The three-way merge of a book: the changes one program made to the book
// it loaded, applied to the book as another program left it.
#pragma once

#include <vector>

#include "book/book_copy.h"

// `base` is the book as this program loaded (or last wrote) it, `ours` what
// it means to write now, `theirs` the book on disk now.  Entries are one
// address each, matched by the book comparison.  An entry only one side
// changed (added, deleted, its note or the letter case of its address
// edited) takes that side's change; one both changed takes the change that
// keeps more (an edit or an addition over a deletion), else ours.  When
// `theirs` is cut, its last entry is not trusted and an entry missing from
// it is no deletion.  The result is sorted, each address once.
std::vector<BookEntry> book_merge(const std::vector<BookEntry>& base, const std::vector<BookEntry>& ours,
                                  const BookCopy& theirs);
