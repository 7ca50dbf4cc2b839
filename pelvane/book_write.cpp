// Writing the book back at the end of a visit (book/book_write_back.h):
// whole, so that a full disk, a file-size limit or a killed process leaves
// the old book whole instead of a cut or empty file; and merged into the
// book on disk when another program changed it meanwhile.
#include <utility>

#include "book/book_write_back.h"
#include "common/bounded.h"
#include "mylibs/bbsio.h"
#include "pelvane/book_internal.h"

namespace {

// Once a visit: the caller's changes met another program's.
void tell_merged() {
    static bool told = false;
    if (told) return;
    told = true;
    bprintf("\r\n\1n%s\aYour address book was changed elsewhere during this visit.\r\n", c_info);
    bprintf("Both sets of changes were kept.\r\n");
    pause();
}

}  // namespace

int write_user() {
    char name[16];
    book_path(name, sizeof name, user_number);
    BookWriteBack result = BookWriteBack::Failed;
    if (!book_unreadable) {
        BookCopy ours;
        copy_field(ours.owner, user_name);
        ours.entries.reserve(book_length());
        for (const AddressEntry* e = head; e; e = e->next) ours.entries.push_back(book_entry_of(*e));
        result = book_write_back(name, book_loaded, std::move(ours));
    }
    if (result == BookWriteBack::Failed) {
        bprintf("\r\n\a\1n\1rFailed to open PV%d.ADD file.\r\n", user_number);
        return 1;
    }
    if (result == BookWriteBack::Merged) tell_merged();
    return 0;
}
