// Book entries from import cards, and the merge by the door's own rules:
// the book comparison decides order and duplicates, and the book is
// written whole like the door's write-back.
#include <algorithm>
#include <utility>

#include "book/book_compare.h"
#include "book/book_write_back.h"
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

bool adm_card_entry(const AdmCard& card, AdmEntry& entry, std::string& why) {
    std::string address, note, problem;
    if (!utf8_to_cp437(card.address, address, problem)) {
        why = "its address " + problem;
        return false;
    }
    if (!utf8_to_cp437(card.note, note, problem)) {
        why = "its note " + problem;
        return false;
    }
    // The door's reader drops the blanks in front of every line after the
    // first: stored with them, the entry would come back without.
    address = without_leading_blanks(address);
    note = without_leading_blanks(note);
    if (address.empty()) {
        why = "it has no address";
        return false;
    }
    if (address.size() >= sizeof entry.address) {
        why = "its address has " + std::to_string(address.size()) + " characters; a book holds " +
              std::to_string(sizeof entry.address - 1);
        return false;
    }
    if (note.size() >= sizeof entry.note) {
        why = "its note has " + std::to_string(note.size()) + " characters; a book holds " +
              std::to_string(sizeof entry.note - 1);
        return false;
    }
    if (book_is_blank(note.c_str())) note = "None";
    copy_field(entry.address, address.c_str());
    copy_field(entry.note, note.c_str());
    return true;
}

size_t adm_sort_book(std::vector<AdmEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), less);
    auto end = std::unique(entries.begin(), entries.end(),
                           [](const AdmEntry& a, const AdmEntry& b) { return book_compare(a.address, b.address) == 0; });
    size_t dropped = static_cast<size_t>(entries.end() - end);
    entries.erase(end, entries.end());
    return dropped;
}

AdmMerged adm_merge(std::vector<AdmEntry>& book, const std::vector<AdmImported>& imported) {
    struct Item {
        AdmEntry entry;
        long where;   // 0: from the book
    };
    std::vector<Item> all;
    all.reserve(book.size() + imported.size());
    for (const AdmEntry& e : book) all.push_back({e, 0});
    for (const AdmImported& i : imported) all.push_back({i.entry, i.where});
    // Stable: of equal addresses the book's own entry stays, else the one
    // that comes first in the file.
    std::stable_sort(all.begin(), all.end(), [](const Item& a, const Item& b) { return less(a.entry, b.entry); });
    AdmMerged m;
    book.clear();
    for (const Item& it : all) {
        if (!book.empty() && book_compare(book.back().address, it.entry.address) == 0) {
            if (it.where) m.duplicates.push_back({it.where, it.entry.address, book.back().address});
            continue;
        }
        book.push_back(it.entry);
        if (it.where) m.added++;
    }
    return m;
}

AdmHeldLock::~AdmHeldLock() {
    if (handle >= 0) host_close(handle);
}

bool adm_write_book(const char* name, BookCopy& loaded, const char* owner, const std::vector<AdmEntry>& entries) {
    BookCopy ours;
    copy_field(ours.owner, owner);
    ours.entries.reserve(entries.size());
    for (const AdmEntry& e : entries) ours.entries.push_back(book_entry_of(e));
    BookWriteBack r = book_write_back(name, loaded, std::move(ours));
    if (r == BookWriteBack::Merged)
        adm_say("%s was changed by another program meanwhile; its changes and these were both kept (%lu entries)", name,
                static_cast<unsigned long>(loaded.entries.size()));
    return r != BookWriteBack::Failed;
}
