// Book entries from import cards, and the merge by the door's own rules:
// the book comparison decides order and duplicates.
#include <algorithm>

#include "book/book_compare.h"
#include "book/book_writer.h"
#include "common/bounded.h"
#include "host/host.h"
#include "pelvadm/charset.h"
#include "pelvadm/import.h"

namespace {

std::string without_leading_blanks(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && book_is_white(s[i])) i++;
    return s.substr(i);
}

bool less(const AdmEntry& a, const AdmEntry& b) { return book_compare(a.address, b.address) < 0; }

}  // namespace

namespace {

// "its address (EMAIL)", "its name (FN), which would be its note,"
std::string field(const char* what, const std::string& name) { return std::string("its ") + what + " (" + name + ")"; }

// The text in code page 437 with the leading blanks dropped (the door's
// reader drops them from every line after the first: stored with them, the
// entry would come back without); false, with why, when it cannot be held.
bool book_text(const std::string& utf8, size_t size, std::string& out, std::string& why) {
    std::string problem;
    if (!utf8_to_cp437(utf8, out, problem)) {
        why = problem;
        return false;
    }
    out = without_leading_blanks(out);
    if (out.size() >= size) {
        why = "has " + std::to_string(out.size()) + " characters; a book holds " + std::to_string(size - 1);
        return false;
    }
    return true;
}

}  // namespace

bool adm_card_entry(const AdmCard& card, AdmEntry& entry, std::string& why) {
    std::string address, note, problem;
    why.clear();
    if (!book_text(card.address, sizeof entry.address, address, problem)) {
        why = field("address", card.address_field) + " " + problem;
        return false;
    }
    if (address.empty()) {
        why = "it has no address";
        return false;
    }
    if (!book_text(card.note, sizeof entry.note, note, problem)) {
        if (!card.note_is_name) {
            why = field("note", card.note_field) + " " + problem;
            return false;
        }
        why = "its name (" + card.note_field + "), which would be its note, " + problem + "; kept with the note None";
        note.clear();
    }
    if (book_is_blank(note.c_str())) note = "None";
    copy_field(entry.address, address.c_str());
    copy_field(entry.note, note.c_str());
    return true;
}

void AdmImports::add(const AdmEntry& e, long where) {
    items.push_back({static_cast<uint32_t>(text.size()), static_cast<uint32_t>(where)});
    text.append(e.address).push_back('\0');
    text.append(e.note).push_back('\0');
}

void AdmImports::shrink() {
    text.shrink_to_fit();
    items.shrink_to_fit();
}

size_t adm_sort_book(std::vector<AdmEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), less);
    auto end = std::unique(entries.begin(), entries.end(),
                           [](const AdmEntry& a, const AdmEntry& b) { return book_compare(a.address, b.address) == 0; });
    size_t dropped = static_cast<size_t>(entries.end() - end);
    entries.erase(end, entries.end());
    return dropped;
}

namespace {

bool sorted_once(const std::vector<AdmEntry>& entries) {
    for (size_t i = 1; i < entries.size(); i++)
        if (book_compare(entries[i - 1].address, entries[i].address) >= 0) return false;
    return true;
}

}  // namespace

AdmMerged adm_merge(const std::vector<AdmEntry>& loaded, AdmImports&& imported) {
    // The book in order, each address once: as loaded when it is (as the
    // door keeps it), else a sorted copy.
    std::vector<AdmEntry> sorted;
    const bool in_order = sorted_once(loaded);
    if (!in_order) {
        sorted = loaded;
        adm_sort_book(sorted);
    }
    const std::vector<AdmEntry>& book = in_order ? loaded : sorted;
    // The file's entries in book order, the first of equal ones first.
    std::vector<AdmImports::Item>& items = imported.items;
    std::stable_sort(items.begin(), items.end(), [&](const AdmImports::Item& a, const AdmImports::Item& b) {
        return book_compare(imported.address(a), imported.address(b)) < 0;
    });
    AdmMerged m;
    std::vector<AdmEntry>& out = m.entries;
    // Room for every entry; the pages of what duplicates leave unused are
    // never touched.
    out.reserve(book.size() + items.size());
    size_t b = 0, f = 0;
    // Of equal addresses the book's own entry stays, else the one that
    // comes first in the file.
    while (b < book.size() || f < items.size()) {
        const AdmImports::Item* item = f < items.size() ? &items[f] : nullptr;
        bool from_book = b < book.size() && (!item || book_compare(book[b].address, imported.address(*item)) <= 0);
        if (from_book) {
            out.push_back(book[b++]);
            continue;
        }
        f++;
        const char* address = imported.address(*item);
        if (!out.empty() && book_compare(out.back().address, address) == 0) {
            m.duplicates.push_back({static_cast<long>(item->where), address, out.back().address});
            continue;
        }
        AdmEntry e{};
        copy_field(e.address, address);
        copy_field(e.note, imported.note(*item));
        out.push_back(e);
        m.added++;
    }
    imported = AdmImports{};
    return m;
}
