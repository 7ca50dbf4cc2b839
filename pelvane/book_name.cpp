// The name of the caller's book file, in the door's current directory.
// Readers find it in any letter case; the text writer replaces an existing
// file under its own name, so a book copied as "pv12.add" stays one file.
#include "book/book_fields.h"
#include "mylibs/bbsiovars.h"
#include "pelvane/book_internal.h"

void book_file_name(char* out, size_t size) { book_path(out, size, user_number); }
