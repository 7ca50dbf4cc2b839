// The caller's book held for the whole visit, so that the same caller on
// a second node cannot load it too and have one visit's changes undone by
// the other's write-back.
#include "book/book_lock.h"
#include "mylibs/bbsio.h"
#include "pelvane/pelvane.h"

namespace {

int held_handle = -1;

// The other node where this caller is on: its record is in use (shown or
// quiet) by the same user number.  0 when NODE.DAB does not tell.
int node_of_same_caller() {
    for (int n = 1; n <= sys_nodes; n++) {
        if (n == node_num) continue;
        NodeRecord r{};
        getnodedat(static_cast<uint8_t>(n), &r, false);
        if ((r.status == NODE_IN_USE || r.status == NODE_QUIET) && r.caller_number == user_number) return n;
    }
    return 0;
}

}  // namespace

bool hold_book() {
    release_book();
    // A lock file that cannot be used leaves the visit as it always was,
    // and the sysop is told.
    static bool told = false;
    BookLock lock = book_lock_take(user_number, held_handle);
    if (lock == BookLock::Unusable && !told) {
        told = true;
        plainf("%s\r\n", BOOK_LOCK_UNUSABLE);
    }
    if (lock != BookLock::InUse) return true;
    int node = node_of_same_caller();
    if (node > 0)
        bprintf("\r\n\1n%s\aYour address book is already open on node %d.\r\n", c_info, node);
    else
        bprintf("\r\n\1n%s\aYour address book is already open on another node.\r\n", c_info);
    bprintf("Close it there, then try again.\r\n");
    pause();
    return false;
}

void release_book() {
    if (held_handle >= 0) host_close(held_handle);
    held_handle = -1;
}
