// The name of the caller's book file and where a book is written.
#include "common/bounded.h"
#include "mylibs/xsdkvars.h"
#include "pelvane/book_internal.h"

void book_file_name(char* out, size_t size) { format_bounded(out, size, "PV%d.ADD", user_number); }

void book_target_path(const char* name, char* out, size_t size) {
    // Rewriting a book copied from another system as "pv12.add" must not
    // leave a second "PV12.ADD" beside it: the reader would find either.
    if (!host_find(name, out, size)) copy_bounded(out, size, name);
}
