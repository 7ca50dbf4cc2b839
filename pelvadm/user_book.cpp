// The book of the user number on the command line, loaded from the door
// directory (show and export).
#include "pelvadm/adm.h"

int adm_user_book(const AdmArgs& args, AdmBook& book) {
    long user = 0;
    if (!adm_user_arg(args.words[0], user)) return ADM_USAGE;
    if (!adm_enter_door_dir(args)) return ADM_FILE;
    BookRead r = adm_load_book(user, book);
    return r == BookRead::Ok ? ADM_OK : adm_book_failure(book, r);
}
