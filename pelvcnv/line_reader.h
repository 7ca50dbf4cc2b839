// Line reader for release 1.0 address files: they follow the book file's
// line rule, so the converter reads them with the book library's reader
// (book/book_lines.h): every byte up to the next LF, CR and NUL ignored,
// a Ctrl-Z byte ends the file only where nothing but white space follows it,
// blank lines and leading blanks skipped from line 2
// on, an over-long line cut to its buffer and the rest of it dropped.
#pragma once

#include "book/book_lines.h"

using CnvLineReader = BookLineReader;
