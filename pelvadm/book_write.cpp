// The book lock an import or a repair holds, the refusal while a door has
// the book open, and the book written back like the door's: merged with
// what another program saved meanwhile.
#include <utility>

#include "book/book_write_back.h"
#include "common/bounded.h"
#include "host/host.h"
#include "pelvadm/import.h"

AdmHeldLock::~AdmHeldLock() {
    if (handle >= 0) host_close(handle);
}

bool adm_write_book(const char* name, BookCopy& loaded, const char* owner, std::vector<AdmEntry>&& entries) {
    BookCopy ours;
    copy_field(ours.owner, owner);
    ours.entries = std::move(entries);
    BookWriteBack r = book_write_back(name, loaded, std::move(ours));
    if (r == BookWriteBack::Merged)
        adm_say("%s was changed by another program meanwhile; its changes and these were both kept (%lu entries)", name,
                static_cast<unsigned long>(loaded.entries.size()));
    return r != BookWriteBack::Failed;
}

BookCopy adm_loaded_copy(AdmBook& book, BookRead r) {
    BookCopy loaded;
    if (r != BookRead::Ok) return loaded;
    copy_field(loaded.owner, book.owner);
    loaded.cut = book.cut;
    loaded.entries = std::move(book.entries);
    book.entries.clear();
    return loaded;
}

int adm_refuse_held(const char* book) {
    adm_error("%s: a door has it open now (its caller is on a node); nothing written", book);
    return ADM_HELD;
}
