// The address book in memory: the sorted, duplicate-free list headed by
// `head`, and adding, deleting and freeing its entries.
#include <new>

#include "common/bounded.h"
#include "mylibs/bbsio.h"
#include "pelvane/book_internal.h"

AddressEntry* head = nullptr;

namespace {

AddressEntry* heap_entry() { return new (std::nothrow) AddressEntry(); }

}  // namespace

AddressEntry* (*book_entry_alloc)() = heap_entry;

void book_entry_alloc_reset() { book_entry_alloc = heap_entry; }

void book_entry_free(AddressEntry* entry) { delete entry; }

// Reading a book drops the white space at the start of every line after the
// first, so an entry keeps none: "  a@b" would come back as "a@b" next
// visit, beside an "a@b" it was never compared with.
void add_address(const char* address, const char* note) {
    address = book_skip_white(address);
    note = book_skip_white(note);
    AddressEntry* before = nullptr;
    AddressEntry* at = head;
    while (at && book_compare(at->address, address) < 0) {
        before = at;
        at = at->next;
    }
    if (at && book_compare(at->address, address) == 0) {
        bprintf("\1n\1c\1hThe address was already in the list.\r\n");
        pause();
        return;
    }
    AddressEntry* entry = book_entry_alloc();
    if (!entry) {
        bprintf("\1n\1rInsufficient memory available to load address file.\r\n");
        pause();
        return;
    }
    copy_field(entry->address, address);
    copy_field(entry->note, note);
    entry->next = at;
    if (before)
        before->next = entry;
    else
        head = entry;
}

void del_address(AddressEntry* prev, AddressEntry* entry) {
    if (!entry) return;
    if (prev) {
        prev->next = entry->next;
    } else if (entry == head) {
        head = entry->next;
    } else {
        // Found by identity, not by address, so the entry removed is the
        // one passed in whatever the order of the book.
        AddressEntry* p = head;
        while (p && p->next != entry) p = p->next;
        if (!p) return;   // not in the book: nothing of ours to free
        p->next = entry->next;
    }
    book_entry_free(entry);
}

size_t book_length() {
    size_t n = 0;
    for (const AddressEntry* e = head; e; e = e->next) n++;
    return n;
}

void book_clear() {
    book_unreadable = false;
    book_loaded = BookCopy{};
    while (head) {
        AddressEntry* next = head->next;
        book_entry_free(head);
        head = next;
    }
}
