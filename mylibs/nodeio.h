// Node record access below getnodedat/putnodedat: the 15-byte wire form of
// a NodeRecord, a read that tells its caller whether it worked, and the
// counters of lock and read attempts (for the stress test and diagnostics).
#pragma once

#include <cstdint>

#include "mylibs/bbsio.h"

enum { NODE_RECORD_SIZE = 15 };

// The stored form: little-endian fields at their fixed offsets, whatever the
// machine's byte order or structure layout.
void node_encode(const NodeRecord& record, unsigned char out[NODE_RECORD_SIZE]);
void node_decode(const unsigned char in[NODE_RECORD_SIZE], NodeRecord* record);

// getnodedat with a result: true when all 15 bytes were read (and, with
// lock, the record is now locked for the following putnodedat).  On false
// the failure has been reported to the caller and nothing stays locked.
bool node_read(uint8_t number, NodeRecord* record, bool lock);

// putnodedat with a result: true when the record, locked by the node_read
// before it, was written whole.  A failure has been reported to the caller;
// the lock is let go either way.
bool node_write(uint8_t number, const NodeRecord& record);

// Attempts per record access, and the pause that follows each attempt after
// the first kNodeQuickAttempts.  A record is locked only for one
// read-change-write, so a quick retry is usually enough; the pauses carry a
// retry over a lock holder that lost the processor while holding it.
enum { kNodeAttempts = 100, kNodeQuickAttempts = 10, kNodeRetryPauseMs = 1 };

struct NodeAccessStats {
    unsigned long accesses;         // getnodedat calls that reached the file
    unsigned long retried;          // of these, how many needed more than one attempt
    unsigned long failed_attempts;  // attempts that met a lock or a short read
    unsigned long max_attempts;     // most attempts one access needed
    unsigned long failures;         // accesses that gave up after every attempt
};
extern NodeAccessStats node_access_stats;

// Forgets every pending lock mark and zeroes the counters (tests).
void node_reset_state();
