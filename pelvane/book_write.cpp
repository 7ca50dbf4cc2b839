// Writing the book back at the end of a visit.
//
// The new book is written beside the old one and put in its place only when
// every byte is on disk, so a full disk, a file-size limit or a killed
// process leaves the old book whole instead of a cut or empty file.
#include "mylibs/xsdk.h"
#include "pelvane/book_internal.h"

namespace {

bool is_blank(const char* text) {
    for (; *text; text++)
        if (*text != ' ' && *text != '\t' && *text != '\v' && *text != '\f') return false;
    return true;
}

}  // namespace

int write_user() {
    char name[16];
    book_file_name(name, sizeof name);
    HostTextOut out;
    bool written = !book_unreadable && out.open(name);
    if (written) {
        out.put(user_name);
        out.put("\n");
        for (const AddressEntry* e = head; e; e = e->next) {
            out.put(e->address);
            out.put("\n");
            // An empty note line would be skipped when the book is read
            // again and pair every later line wrongly.  The only empty note
            // is one missing at the end of a loaded book.
            out.put(is_blank(e->note) ? "None" : e->note);
            out.put("\n");
        }
        written = out.commit();
    }
    if (!written) {
        bprintf("\r\n\a\1n\1rFailed to open PV%d.ADD file.\r\n", user_number);
        return 1;
    }
    return 0;
}
