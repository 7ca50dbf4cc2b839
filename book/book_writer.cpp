// The whole-file book writer (see book_writer.h).
#include "book/book_writer.h"

bool BookWriter::open(const char* path) { return out_.open(path); }

void BookWriter::owner(const char* name) {
    out_.put(name);
    out_.put("\n");
}

void BookWriter::entry(const char* address, const char* note) {
    out_.put(address);
    out_.put("\n");
    out_.put(book_is_blank(note) ? "None" : note);
    out_.put("\n");
}

bool BookWriter::commit() { return out_.commit(); }
