// Writing the book back at the end of a visit, whole (book/book_writer.h):
// a full disk, a file-size limit or a killed process leaves the old book
// whole instead of a cut or empty file.
#include "book/book_writer.h"
#include "mylibs/bbsio.h"
#include "pelvane/book_internal.h"

int write_user() {
    char name[16];
    book_path(name, sizeof name, user_number);
    BookWriter out;
    bool written = !book_unreadable && out.open(name);
    if (written) {
        out.owner(user_name);
        // The only empty note is one missing at the end of a loaded book;
        // the writer stores it as "None".
        for (const AddressEntry* e = head; e; e = e->next) out.entry(e->address, e->note);
        written = out.commit();
    }
    if (!written) {
        bprintf("\r\n\a\1n\1rFailed to open PV%d.ADD file.\r\n", user_number);
        return 1;
    }
    return 0;
}
