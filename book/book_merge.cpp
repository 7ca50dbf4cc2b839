// The three-way merge of a book (rules in book_merge.h).
#include "book/book_merge.h"

#include <map>

#include "book/book_compare.h"

namespace {

struct ByAddress {
    bool operator()(const char* a, const char* b) const { return book_compare(a, b) < 0; }
};

// One address as the three copies have it (nullptr: not there).
struct Sides {
    const BookEntry* base = nullptr;
    const BookEntry* ours = nullptr;
    const BookEntry* theirs = nullptr;
};

using Index = std::map<const char*, Sides, ByAddress>;

// The first of equal addresses counts, as in a sorted book.
void index(Index& all, const std::vector<BookEntry>& entries, size_t count, const BookEntry* Sides::*side) {
    for (size_t i = 0; i < count; i++) {
        Sides& s = all[entries[i].address];
        if (!(s.*side)) s.*side = &entries[i];
    }
}

bool same(const BookEntry* a, const BookEntry* b) {
    if (!a || !b) return a == b;
    return book_same_entry(*a, *b);
}

const BookEntry* kept(const Sides& s, bool theirs_cut) {
    const BookEntry* theirs = s.theirs;
    if (theirs_cut && !theirs) theirs = s.base;
    if (same(s.ours, s.base)) return theirs;
    if (same(theirs, s.base)) return s.ours;
    return s.ours ? s.ours : theirs;
}

}  // namespace

std::vector<BookEntry> book_merge(const std::vector<BookEntry>& base, const std::vector<BookEntry>& ours,
                                  const BookCopy& theirs) {
    Index all;
    index(all, base, base.size(), &Sides::base);
    index(all, ours, ours.size(), &Sides::ours);
    size_t trusted = theirs.entries.size() - (theirs.cut && !theirs.entries.empty() ? 1 : 0);
    index(all, theirs.entries, trusted, &Sides::theirs);
    std::vector<BookEntry> merged;
    merged.reserve(all.size());
    for (const auto& a : all)
        if (const BookEntry* e = kept(a.second, theirs.cut)) merged.push_back(*e);
    return merged;
}
