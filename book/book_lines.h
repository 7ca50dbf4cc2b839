// Reading a book file (and the files laid out like one: ADDRESS.DAT, the
// release 1.0 files) line by line into fixed fields.
//
// A line is every byte up to the next LF.  CR and NUL bytes are ignored
// wherever they stand (a NUL kept would end a text in its middle).  A
// Ctrl-Z byte ends the file when nothing but white space (and more Ctrl-Z
// bytes) follows it, as DOS editors leave one; one with entries after it
// is passed over like a CR, so that the door's write-back never loses
// them.  Line 1 is read from the very first byte; every
// later line starts at its first byte that is not white space, so empty and
// blank lines do not count and the blanks at the start of a line are
// dropped; blanks at its end stay.  A line longer than its field is cut
// there and the rest of that line is dropped, so the lines after it keep
// their places.
#pragma once

#include <cstddef>
#include <string>

#include "host/host.h"

// White space as the reader takes it: what it skips before every line after
// the first (space, tab, LF, CR, VT, FF).  No entry read back starts with
// it, and a line of nothing else is no line at all.
bool book_is_white(int c);
// `text` past its leading white space: what a read gives back of it.
const char* book_skip_white(const char* text);
// True when `text` holds nothing but white space (a read skips its line).
bool book_is_blank(const char* text);

class BookLineReader {
public:
    // A byte source: the next byte 0..255, or -1 at the end of the data.
    using GetByte = int (*)(void* ctx);

    BookLineReader(GetByte get, void* ctx) : get_(get), ctx_(ctx) {}

    // The next line into buf (size bytes, always terminated).  false, with
    // buf empty, when the data ends before another line begins.
    bool read(char* buf, size_t size) { return read(buf, size, nullptr); }
    // The same, telling in *length how long the whole line was (before any
    // cut), so that a checker can see a line longer than its field.
    bool read(char* buf, size_t size, size_t* length);
    // Takes the white space up to the start of the next line now rather
    // than on the next read (the door reads on to the next line at once).
    void skip_blank();
    // The last line read ended in LF: it is whole, not one cut short.
    bool line_ended() const { return line_ended_; }

private:
    int next();   // the next byte that counts, -1 at the end
    int peek();
    int raw();    // the next byte of the data, read ahead or not
    bool only_blank_follows();
    std::string ahead_;       // bytes read ahead after a Ctrl-Z
    size_t ahead_at_ = 0;     // the next of them to take
    size_t content_at_ = 0;   // ahead_[content_at_ - 1] is not white space
    GetByte get_;
    void* ctx_;
    int held_ = -2;      // one byte looked at but not taken (-2: none)
    bool first_ = true;  // the first line is read from the very first byte
    bool ended_ = false;
    bool line_ended_ = false;
};

// The line reader over a file, found whatever the letter case of its name.
class BookFileReader {
public:
    bool open(const char* path);
    void close();
    bool is_open() const { return in_.is_open(); }
    // The next line, then the blanks up to the next one (see skip_blank).
    bool read_line(char* dst, size_t size, size_t* length = nullptr);
    // A read failed: what was read is not the whole file.
    bool failed() const { return in_.failed(); }
    bool line_ended() const { return lines_.line_ended(); }
    // Compares every byte read from here on with `image` (which must
    // outlive the reading); identical() then reads the rest of the file
    // and tells whether it holds exactly `image`, byte for byte.
    void compare_with(const std::string* image);
    bool identical();

private:
    static int get(void* ctx);
    HostTextIn in_;
    BookLineReader lines_{get, this};
    const std::string* image_ = nullptr;
    size_t compared_ = 0;
    bool differs_ = false;
};
