// pelvadm check, the door directory: where the books are, whether the door
// can write them and its lock file there, ADDRESS.DAT, and the caller's
// own book.
#include "book/book_compare.h"
#include "book/book_lock.h"
#include "common/bounded.h"
#include "host/host.h"
#include "mylibs/bbsiovars.h"
#include "pelvadm/check.h"

namespace {

void lock_file() {
    HostFileInfo fi;
    if (host_file_info(BOOK_LOCK_FILE, fi) != 0) {
        check_ok("lock file", "%s not made yet; the door makes it at the first visit", BOOK_LOCK_FILE);
        return;
    }
    if (fi.link || !fi.regular) {
        check_problem("lock file", "%s is a link or not a plain file: the door will not use it and runs unlocked; "
                                   "remove it", BOOK_LOCK_FILE);
        return;
    }
    int h = host_open(BOOK_LOCK_FILE, HOST_RDWR, HOST_DENY_NONE);
    if (h < 0) {
        check_problem("lock file", "%s cannot be opened for writing by this user: the door runs unlocked, and "
                                   "the same caller on two nodes can undo one visit with the other; let the user the BBS runs doors as "
                                   "write it", BOOK_LOCK_FILE);
        return;
    }
    host_close(h);
    check_ok("lock file", "%s", BOOK_LOCK_FILE);
}

}  // namespace

void check_door_dir() {
    char here[512];
    // Without a current path, "." stands in, so the folder check still gets a usable name.
    if (host_getcwd(here, sizeof here) != 0) copy_field(here, ".");
    char dir[520];
    // dir ends in a separator for the file system check, while here is the plain form that is
    // shown.
    format_bounded(dir, sizeof dir, "%s%s", here, HOST_SEP_STR);
    check_folder("door directory", dir, here);
    // The empty prefix puts the probe file into the current directory.
    if (check_can_create(""))
        check_ok("door directory", "the door can write books here");
    else
        check_problem("door directory", "cannot be written by this user: no book could be made or written back; "
                                        "let the user the BBS runs doors as write it");
    lock_file();
    if (host_find("ADDRESS.DAT", nullptr, 0))
        check_ok("ADDRESS.DAT", "present: every new book starts with its entries");
    else
        check_ok("ADDRESS.DAT", "none: a new book starts with the two built-in entries");
}

void check_caller_book() {
    AdmBook b;
    BookRead r = adm_load_book(user_number, b);
    const char* what = "caller's book";
    if (r == BookRead::Missing) {
        check_ok(what, "%s not there yet: the door makes it at the caller's first visit", b.file.c_str());
        return;
    }
    if (r != BookRead::Ok) {
        check_problem(what, "%s cannot be read (pelvadm verify %u tells why): the door keeps it and the caller "
                            "gets no book", b.file.c_str(), user_number);
        return;
    }
    if (book_compare(b.owner, user_name) != 0)
        check_warn(what, "%s belongs to \"%s\", not to \"%s\": the door will replace it with a new book",
                   b.file.c_str(), b.owner, user_name);
    else
        check_ok(what, "%s, %lu entries", b.file.c_str(), static_cast<unsigned long>(b.entries.size()));
    for (const AdmFinding& d : b.damage)
        check_warn(what, "%s: %s (pelvadm verify %u, then pelvadm repair %u)", b.file.c_str(),
                   adm_finding_text(d).c_str(), user_number, user_number);
    if (adm_book_held(user_number))
        check_warn(what, "a door has %s open now: the caller is on a node", b.file.c_str());
}
