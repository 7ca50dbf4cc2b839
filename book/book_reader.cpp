// Pairing a book file's lines into its owner line and its entries.
#include "book/book_reader.h"

bool BookEntryReader::open(const char* path) {
    cut_ = false;
    return in_.open(path);
}

bool BookEntryReader::owner(char* dst, size_t size, size_t* length) {
    bool got = in_.read_line(dst, size, length);
    cut_ = got && !in_.line_ended();
    return got;
}

bool BookEntryReader::entry(char* address, size_t address_size, char* note, size_t note_size, BookEntryRead* read) {
    BookEntryRead r;
    if (!in_.read_line(address, address_size, &r.address_length)) return false;
    r.has_note = in_.read_line(note, note_size, &r.note_length);
    r.whole = r.has_note && in_.line_ended();
    cut_ = !r.whole;
    if (read) *read = r;
    return true;
}
