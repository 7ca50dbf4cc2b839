// Reading a book into a BookCopy, and comparing two copies.
#include "book/book_copy.h"

#include <cstring>

#include "book/book_lines.h"
#include "book/book_reader.h"
#include "book/book_writer.h"
#include "host/host.h"

namespace {

bool same_note(const char* a, const char* b) {
    const char* none = "None";
    return std::strcmp(book_is_blank(a) ? none : a, book_is_blank(b) ? none : b) == 0;
}

}  // namespace

namespace {

// Reads book file `path` line by line: the owner's name into `owner`, then
// each entry handed to take(entry), which may stop the reading by giving
// false.  `cut` is set when the file ends inside its last entry (or its name
// line).  Unreadable: there, but not to be opened or read to its end.
// With image, *identical tells whether the file holds exactly those bytes.
template <typename Take>
BookFound read_book(const char* path, char (&owner)[BOOK_OWNER_SIZE], bool& cut, Take take,
                    const std::string* image = nullptr, bool* identical = nullptr) {
    owner[0] = '\0';
    cut = false;
    if (identical) *identical = false;
    BookEntryReader in;
    if (!in.open(path)) return host_find(path, nullptr, 0) ? BookFound::Unreadable : BookFound::Missing;
    in.compare_with(image);
    in.owner(owner, BOOK_OWNER_SIZE);
    BookEntry e{};
    while (!in.cut() && in.entry(e)) {
        if (!take(e)) break;
        e = BookEntry{};
    }
    cut = in.cut();
    if (identical && image) *identical = in.identical();
    return in.failed() ? BookFound::Unreadable : BookFound::Read;
}

}  // namespace

BookFound book_read_copy(const char* path, BookCopy& copy) {
    copy = BookCopy{};
    return read_book(path, copy.owner, copy.cut, [&](const BookEntry& e) {
        copy.entries.push_back(e);
        return true;
    });
}

BookFound book_read_same(const char* path, const BookCopy& expected, bool& same, const std::string* image,
                         bool* identical) {
    BookCopy now;   // its entries stay empty: each is compared as it comes
    size_t n = 0;
    same = true;
    BookFound found = read_book(
        path, now.owner, now.cut,
        [&](const BookEntry& e) {
            same = n < expected.entries.size() && book_same_entry(e, expected.entries[n]);
            n++;
            return same;
        },
        image, identical);
    if (identical && !same) *identical = false;
    same = same && found == BookFound::Read && n == expected.entries.size() && now.cut == expected.cut &&
           std::strcmp(now.owner, expected.owner) == 0;
    return found;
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
