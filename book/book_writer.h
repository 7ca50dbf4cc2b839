// Writing a book file whole: the owner's name line, then an address line
// and a note line per entry, each ending in CR LF.  The new file is written
// beside the old one and put in its place only once every byte is on disk
// (host/'s whole-file writer), so a full disk or a killed writer leaves the
// old book whole.
#pragma once

#include <string>

#include "book/book_lines.h"
#include "host/host.h"

struct BookCopy;

// The bytes BookWriter writes for `book`: its file as it would be on disk.
std::string book_image(const BookCopy& book);

class BookWriter {
public:
    bool open(const char* path);   // false when it cannot be created
    const char* path() const { return out_.path(); }
    void owner(const char* name);
    // A blank note goes out as "None": an empty note line would be skipped
    // when the book is read again and pair every later line wrongly.
    void entry(const char* address, const char* note);
    bool commit();   // false: the old file is left as it was
    void discard() { out_.discard(); }

private:
    HostTextOut out_;
};
