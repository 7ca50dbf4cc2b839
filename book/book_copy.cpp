// Reading a book into a BookCopy, and comparing two copies.
#include "book/book_copy.h"

#include <cstring>

#include "book/book_lines.h"
#include "book/book_writer.h"
#include "host/host.h"

namespace {

bool same_note(const char* a, const char* b) {
    const char* none = "None";
    return std::strcmp(book_is_blank(a) ? none : a, book_is_blank(b) ? none : b) == 0;
}

}  // namespace

BookFound book_read_copy(const char* path, BookCopy& copy) {
    copy = BookCopy{};
    BookFileReader in;
    if (!in.open(path)) return host_find(path, nullptr, 0) ? BookFound::Unreadable : BookFound::Missing;
    if (in.read_line(copy.owner, sizeof copy.owner) && !in.line_ended()) copy.cut = true;
    BookEntry e{};
    while (!copy.cut && in.read_line(e.address, sizeof e.address)) {
        if (!in.read_line(e.note, sizeof e.note) || !in.line_ended()) copy.cut = true;
        copy.entries.push_back(e);
        e = BookEntry{};
    }
    return in.failed() ? BookFound::Unreadable : BookFound::Read;
}

bool book_same_entry(const BookEntry& a, const BookEntry& b) {
    return std::strcmp(a.address, b.address) == 0 && same_note(a.note, b.note);
}

bool book_same(const BookCopy& a, const BookCopy& b) {
    if (a.cut != b.cut || std::strcmp(a.owner, b.owner) != 0 || a.entries.size() != b.entries.size()) return false;
    for (size_t i = 0; i < a.entries.size(); i++)
        if (!book_same_entry(a.entries[i], b.entries[i])) return false;
    return true;
}
