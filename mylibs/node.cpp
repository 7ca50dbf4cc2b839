// The node status file NODE.DAB: reading and writing single 15-byte records
// under an exclusive lock of exactly that record, and reacting to the flags
// of the door's own node.  The status lines live in node_status.cpp.
#include "mylibs/nodeio.h"

#include <cstring>

#include "mylibs/msgfiles.h"

NodeAccessStats node_access_stats;

namespace {

// For every node number, the handle through which a locking read succeeded
// and whose lock is still held (-1: none).  putnodedat writes a record only
// when its own locking read got it: a record whose lock or read failed is
// stale or partly read, and writing it back would undo another node's
// update.
int held_by[256];
bool held_init = false;

void init_held() {
    if (held_init) return;
    for (int& h : held_by) h = -1;
    held_init = true;
}

long record_offset(uint8_t number) { return (static_cast<long>(number) - 1) * NODE_RECORD_SIZE; }

void put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8);
}
uint16_t get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// One attempt: lock (or make sure nobody else holds the record), then read.
// Returns the bytes read, or -1 when the record was locked elsewhere.
long attempt_read(long off, bool lock, unsigned char* buf) {
    if (lock) {
        if (host_lock(nodefile, off, NODE_RECORD_SIZE) != 0) return -1;
    } else if (host_locked_elsewhere(nodefile, off, NODE_RECORD_SIZE)) {
        return -1;
    }
    if (host_seek(nodefile, off, 0) != off) return 0;
    long n = host_read(nodefile, buf, NODE_RECORD_SIZE);
    return n < 0 ? 0 : n;
}

}  // namespace

void node_encode(const NodeRecord& r, unsigned char out[NODE_RECORD_SIZE]) {
    out[0] = r.status;
    out[1] = r.error_count;
    out[2] = r.activity;
    put16(out + 3, r.caller_number);
    put16(out + 5, r.connect_rate);
    put16(out + 7, r.flags);
    put16(out + 9, r.detail);
    put16(out + 11, static_cast<uint16_t>(r.extra_detail & 0xFFFF));
    put16(out + 13, static_cast<uint16_t>(r.extra_detail >> 16));
}

void node_decode(const unsigned char in[NODE_RECORD_SIZE], NodeRecord* r) {
    r->status = in[0];
    r->error_count = in[1];
    r->activity = in[2];
    r->caller_number = get16(in + 3);
    r->connect_rate = get16(in + 5);
    r->flags = get16(in + 7);
    r->detail = get16(in + 9);
    r->extra_detail = static_cast<uint32_t>(get16(in + 11)) | (static_cast<uint32_t>(get16(in + 13)) << 16);
}

void node_reset_state() {
    held_init = false;
    init_held();
    node_access_stats = NodeAccessStats{};
}

bool node_read(uint8_t number, NodeRecord* record, bool lock) {
    if (nodefile < 0) return false;
    init_held();
    if (number == 0) {  // there is no node 0: nothing to read, nothing to lock
        bprintf("\aError unlocking and reading NODE.DAB\r\n");
        return false;
    }
    long off = record_offset(number);
    // A short read leaves what it got over the caller's old bytes.
    unsigned char buf[NODE_RECORD_SIZE];
    node_encode(*record, buf);
    NodeAccessStats& st = node_access_stats;
    st.accesses++;
    bool locked = false;
    for (int attempt = 1; attempt <= kNodeAttempts; attempt++) {
        if (attempt > kNodeQuickAttempts) host_sleep_ms(kNodeRetryPauseMs);
        long n = attempt_read(off, lock, buf);
        if (n >= 0 && lock) locked = true;
        if (n == NODE_RECORD_SIZE) {
            node_decode(buf, record);
            if (lock) held_by[number] = nodefile;
            if (attempt > 1) st.retried++;
            if (static_cast<unsigned long>(attempt) > st.max_attempts) st.max_attempts = attempt;
            return true;
        }
        st.failed_attempts++;
    }
    st.failures++;
    st.max_attempts = kNodeAttempts;
    // Locked but unreadable (the file is shorter than this record): let go,
    // since the record will not be written back.
    if (locked) host_unlock(nodefile, off, NODE_RECORD_SIZE);
    node_decode(buf, record);
    bprintf("\aError unlocking and reading NODE.DAB\r\n");
    return false;
}

void getnodedat(uint8_t number, NodeRecord* record, bool lock) { node_read(number, record, lock); }

bool node_write(uint8_t number, const NodeRecord& record) {
    if (nodefile < 0 || number == 0) return false;
    init_held();
    long off = record_offset(number);
    bool was_held = held_by[number] == nodefile;
    held_by[number] = -1;
    long written = -1;
    if (was_held) {
        unsigned char buf[NODE_RECORD_SIZE];
        node_encode(record, buf);
        if (host_seek(nodefile, off, 0) == off) written = host_write(nodefile, buf, NODE_RECORD_SIZE);
    }
    host_unlock(nodefile, off, NODE_RECORD_SIZE);
    if (was_held && written != NODE_RECORD_SIZE) bprintf("\aError writing NODE.DAB for node %u\r\n", number);
    return was_held && written == NODE_RECORD_SIZE;
}

void putnodedat(uint8_t number, NodeRecord* record) { node_write(number, *record); }

void nodesync() {
    if (!ctrl_dir[0]) return;
    NodeRecord own{};
    // Messages whose flag is down are looked for only in a record that was
    // read: an unreadable one says nothing about them.
    uint16_t flags = node_read(node_num, &own, false) ? msg_flags_to_look_at(own.flags) : own.flags;
    if (flags & NF_USER_MSG) getsmsg(user_number);
    if (flags & NF_NODE_MSG) getnmsg();
    if (own.flags & NF_INTERRUPT) host_exit(0);
}
