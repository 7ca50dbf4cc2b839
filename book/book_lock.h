// The lock that gives one caller's book to one program at a time: byte
// <user number> of the lock file PELVANE.LCK in the door directory, an
// exclusive lock taken without waiting.  The book itself cannot carry the
// lock, because every write-back puts a new file in its place.
//
// The door holds it for a whole visit and the converter while it writes a
// book.  The file holds no data; it may stay for ever and is created again
// when missing.  It is opened without following a link and never created
// through one (a planted link would have the door create or lock a file
// elsewhere): such a lock file is unusable.  Only byte-range locks are
// taken on it, never a whole-file sharing lock, which some network file
// systems let conflict with them.
#pragma once

#include "host/host.h"

constexpr char BOOK_LOCK_FILE[] = "PELVANE.LCK";

enum class BookLock {
    Taken,     // this program has it
    InUse,     // another program (another node's door) holds it
    Unusable,  // the lock file cannot be opened or locked: go on unlocked
};

// What a program reports, once, on its standard output when the lock is
// unusable: the visit goes on, but nothing keeps one caller's two visits
// from undoing each other's changes.
constexpr char BOOK_LOCK_UNUSABLE[] = "PELVANE.LCK cannot be used: the same caller on two nodes is not kept apart.";

// Opens the lock file and tries for user number `user`.  On Taken, handle
// is the open lock file (closing it lets go); otherwise it is -1.
inline BookLock book_lock_take(long user, int& handle) {
    handle = host_open(BOOK_LOCK_FILE, HOST_RDWR | HOST_CREAT | HOST_NOLINK, HOST_DENY_NONE);
    if (handle < 0) {
        handle = -1;
        return BookLock::Unusable;
    }
    if (host_lock(handle, user, 1) == 0) return BookLock::Taken;
    // A refusal is a holder only when someone really holds the byte; any
    // other failure (a file system without locks: ENOLCK) must not shut
    // the caller out of the book for good.
    bool held = host_locked_elsewhere(handle, user, 1) == 1;
    host_close(handle);
    handle = -1;
    return held ? BookLock::InUse : BookLock::Unusable;
}
