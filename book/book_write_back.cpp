// The write-back that merges (see book_write_back.h).
#include "book/book_write_back.h"

#include <cstring>
#include <string>
#include <utility>

#include "book/book_compare.h"
#include "book/book_merge.h"
#include "book/book_writer.h"
#include "host/host.h"

namespace {

bool write_whole(const char* path, const BookCopy& book) {
    BookWriter out;
    if (!out.open(path)) return false;
    out.owner(book.owner);
    for (const BookEntry& e : book.entries) out.entry(e.address, e.note);
    return out.commit();
}

// What is on disk once `book` is written: blank notes become "None".
BookCopy as_stored(BookCopy stored) {
    stored.cut = false;
    for (BookEntry& e : stored.entries)
        if (book_is_blank(e.note)) copy_field(e.note, "None");
    return stored;
}

bool entries_same(const std::vector<BookEntry>& a, const std::vector<BookEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (!book_same_entry(a[i], b[i])) return false;
    return true;
}

// A visit that changed nothing, of a book this program's writer would write
// again byte for byte: the read that compares also compares the bytes.
bool unchanged(const BookCopy& base, const BookCopy& ours) {
    return !base.cut && std::strcmp(base.owner, ours.owner) == 0 && entries_same(base.entries, ours.entries);
}

}  // namespace

BookWriteBack book_write_back(const char* path, BookCopy& base, BookCopy ours) {
    bool same = false, identical = false;
    std::string image;
    if (unchanged(base, ours)) image = book_image(ours);
    BookFound found = book_read_same(path, base, same, image.empty() ? nullptr : &image, &identical);
    // Under the book lock, as the whole write-back: rewriting would put the
    // same bytes in a new file in its place, so a plain file stays as it is.
    if (found == BookFound::Read && same && identical && host_text_keep(path)) return BookWriteBack::Written;
    BookCopy now;
    // Read again whole only when it changed, which a visit alone never does.
    if (found == BookFound::Read && !same) found = book_read_copy(path, now);
    if (found == BookFound::Unreadable) return BookWriteBack::Failed;
    bool theirs = found == BookFound::Read && !same && !book_is_blank(now.owner) &&
                  book_compare(now.owner, ours.owner) == 0;
    if (!theirs) {
        if (!write_whole(path, ours)) return BookWriteBack::Failed;
        base = as_stored(std::move(ours));
        return BookWriteBack::Written;
    }
    BookCopy merged;
    copy_field(merged.owner, ours.owner);
    merged.entries = book_merge(base.entries, ours.entries, now);
    bool ours_changed = !entries_same(ours.entries, base.entries);
    // Nothing of ours to add to a whole book: it stays as the other left it.
    bool write = now.cut || !entries_same(merged.entries, now.entries);
    if (write && !write_whole(path, merged)) return BookWriteBack::Failed;
    base = write ? as_stored(std::move(merged)) : std::move(now);
    return ours_changed ? BookWriteBack::Merged : BookWriteBack::Written;
}
