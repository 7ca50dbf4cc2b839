// The lock that gives one caller's book to one program at a time: byte
// <user number> of the lock file PELVANE.LCK in the door directory, an
// exclusive lock taken without waiting.  The book itself cannot carry the
// lock, because every write-back puts a new file in its place.
//
// The door holds it for a whole visit, the converter and pelvadm while
// they write a book.  The file holds no data; it may stay for ever and is
// created again when missing.  It is opened without following a link and never created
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

// A refusal whose holder has gone by the time it is asked about (it let go
// in between: a door ending its visit) is tried again this many times,
// this far apart, before the book counts as held.
enum : int { BOOK_LOCK_RETRIES = 5, BOOK_LOCK_RETRY_MS = 20 };

// Opens the lock file and tries for user number `user`.  On Taken, handle
// is the open lock file (closing it lets go); otherwise it is -1.  A
// refusal is always a holder, never an unusable lock file: only a lock
// call that fails without a refusal (a file system without locks) is.
inline BookLock book_lock_take(long user, int& handle) {
    handle = host_open(BOOK_LOCK_FILE, HOST_RDWR | HOST_CREAT | HOST_NOLINK, HOST_DENY_NONE);
    if (handle < 0) {
        handle = -1;
        return BookLock::Unusable;
    }
    BookLock result = BookLock::InUse;
    for (int attempt = 0;; attempt++) {
        HostLockTry got = host_try_lock(handle, user, 1);
        if (got == HostLockTry::Taken) return BookLock::Taken;
        if (got == HostLockTry::Failed) {
            result = BookLock::Unusable;
            break;
        }
        // Refused: a holder that is still there (or a question that cannot
        // be answered) is the other door; one that has gone is tried again.
        if (host_locked_elsewhere(handle, user, 1) != 0 || attempt == BOOK_LOCK_RETRIES) break;
        host_sleep_ms(BOOK_LOCK_RETRY_MS);
    }
    host_close(handle);
    handle = -1;
    return result;
}
