// The whole-file book writer (see book_writer.h).
#include "book/book_writer.h"

#include "book/book_copy.h"

namespace {

// Each line as it is stored: a blank note as "None".
const char* stored_note(const char* note) { return book_is_blank(note) ? "None" : note; }

// Every line ends in CR LF, as HostTextOut::put writes each "\n".
void add_line(std::string& image, const char* text) {
    for (const char* c = text; *c; c++) {
        if (*c == '\n') image += '\r';
        image += *c;
    }
    image += "\r\n";
}

}  // namespace

std::string book_image(const BookCopy& book) {
    std::string image;
    add_line(image, book.owner);
    for (const BookEntry& e : book.entries) {
        add_line(image, e.address);
        add_line(image, stored_note(e.note));
    }
    return image;
}

bool BookWriter::open(const char* path) { return out_.open(path); }

void BookWriter::owner(const char* name) {
    out_.put(name);
    out_.put("\n");
}

void BookWriter::entry(const char* address, const char* note) {
    out_.put(address);
    out_.put("\n");
    out_.put(stored_note(note));
    out_.put("\n");
}

bool BookWriter::commit() { return out_.commit(); }
