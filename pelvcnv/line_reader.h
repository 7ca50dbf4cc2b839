// Line reader for release 1.0 address files.
//
// The old files follow the book file's line rule: a line is every byte up to
// the next LF; CR bytes are ignored wherever they stand and a Ctrl-Z byte
// ends the file; after each line all following white space (blanks, tabs,
// line ends, empty lines) is skipped, so blank lines do not count and the
// blanks at the start of lines 2 onwards are dropped.  The first line is
// read from the very first byte.
//
// Lines longer than the caller's buffer are cut to fit and the rest of that
// line is dropped, so the lines after it keep their places.  NUL bytes are
// ignored like CR: kept, they would cut a line short in the middle.
#pragma once

#include <cstddef>

class CnvLineReader {
public:
    // A byte source: the next byte 0..255, or -1 at the end of the data.
    using GetByte = int (*)(void* ctx);

    CnvLineReader(GetByte get, void* ctx) : get_(get), ctx_(ctx) {}

    // Reads the next line into buf (size bytes, always terminated).
    // False when the data ends before another line begins.
    bool read(char* buf, size_t size);

private:
    int next();          // the next byte that counts, -1 at the end
    GetByte get_;
    void* ctx_;
    bool first_ = true;  // the first line is read from the very first byte
    bool ended_ = false;
};
