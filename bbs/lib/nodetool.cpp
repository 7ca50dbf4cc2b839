// The BBS's side of the node files (see nodetool.h).
#include "bbs/lib/nodetool.h"

#include <cstring>

#include "common/bounded.h"
#include "mylibs/msgfiles.h"
#include "mylibs/nodeio.h"

namespace {

// The array reference fixes the size at 128, so the slash goes in only while it and the terminator
// fit: 126 characters still get one, 127 stay as they are. An empty value stays empty.
void set_dir(char (&dir)[128], const char* value) {
    copy_field(dir, value);
    size_t n = strlen(dir);
    if (n > 0 && dir[n - 1] != '/' && n + 1 < sizeof dir) {
        dir[n] = '/';
        dir[n + 1] = '\0';
    }
}

// Division drops a torn last record: with 15-byte records, 47 bytes count as 3. The cap matters
// because callers narrow the result to uint8_t, where 256 would turn into 0.
int whole_records() {
    long len = host_length(nodefile);
    if (len < 0) return 0;
    long n = len / NODE_RECORD_SIZE;
    return n > 255 ? 255 : static_cast<int>(n);
}

}  // namespace

// Any file already attached is closed first. On failure the two directories have already changed,
// while sys_nodes keeps its earlier value.
bool bbs_attach(const char* ctrl, const char* data, bool create) {
    bbs_detach();
    set_dir(ctrl_dir, ctrl);
    set_dir(data_dir, data);
    char name[256], path[256];
    format_bounded(name, sizeof name, "%sNODE.DAB", ctrl_dir);
    host_bbs_name(name, path, sizeof path);
    int access = HOST_RDWR | (create ? HOST_CREAT : 0);
    nodefile = host_open(path, access, HOST_DENY_NONE);
    if (nodefile < 0) {
        nodefile = -1;
        return false;
    }
    sys_nodes = static_cast<uint8_t>(whole_records());
    return true;
}

void bbs_detach() {
    if (nodefile >= 0) host_close(nodefile);
    nodefile = -1;
}

bool bbs_grow_nodes(int nodes) {
    if (nodefile < 0 || nodes < 1 || nodes > 255) return false;
    long want = static_cast<long>(nodes) * NODE_RECORD_SIZE;
    // Lock the records to be added so two growers never both write them.
    long have = host_length(nodefile);
    if (have < 0) return false;
    bool ok = true;
    if (have < want) {
        // Rounds down to a record boundary so that the lock also covers a torn tail: at 47 bytes,
        // growing to 5 records locks 45 up to 75.
        long from = have - have % NODE_RECORD_SIZE;
        if (host_lock(nodefile, from, want - from) != 0) return false;
        // Another grower may have extended the file before the lock was granted, so the length is
        // read again.
        have = host_length(nodefile);
        if (have < want) {
            static const unsigned char zeros[NODE_RECORD_SIZE] = {0};
            long at = have - have % NODE_RECORD_SIZE;  // a torn last record is redone
            while (ok && at < want) {
                ok = host_seek(nodefile, at, 0) == at && host_write(nodefile, zeros, NODE_RECORD_SIZE) == NODE_RECORD_SIZE;
                at += NODE_RECORD_SIZE;
            }
        }
        host_unlock(nodefile, from, want - from);
    }
    // Counted from the file, so it is right after a partly failed growth and when the file already
    // held more than `nodes`.
    sys_nodes = static_cast<uint8_t>(whole_records());
    return ok;
}

bool bbs_change_node(uint8_t number, const NodeChange& c) {
    NodeRecord r{};
    if (!node_read(number, &r, true)) return false;
    if (c.set_status) r.status = c.status;
    if (c.set_activity) r.activity = c.activity;
    if (c.set_caller) r.caller_number = c.caller;
    if (c.set_rate) r.connect_rate = c.rate;
    if (c.set_detail) r.detail = c.detail;
    if (c.set_errors) r.error_count = c.errors;
    if (c.set_flags) r.flags = c.flags;
    // Lowering comes last, so a bit in both masks ends up clear: flags 1, raise 6, lower 2 gives
    // 5.
    r.flags = static_cast<uint16_t>((r.flags | c.raise) & ~c.lower);
    putnodedat(number, &r);
    return true;
}

int bbs_leave_user_msg(unsigned user, const char* text) {
    char name[256], path[256];
    user_msg_name(user, name, sizeof name);
    AppendStatus st = msg_append(name, text, strlen(text), path, sizeof path);
    if (st == APPEND_OPEN_FAILED) return 1;
    if (st == APPEND_WRITE_FAILED) return 2;
    bool flagged = true;
    for (int i = 1; i <= sys_nodes; i++)
        if (!node_flag_update(static_cast<uint8_t>(i), NF_USER_MSG, true, true, user)) flagged = false;
    return flagged ? 0 : 3;
}

int bbs_leave_node_msg(uint8_t node, const char* text) {
    char name[256], path[256];
    node_msg_name(node, name, sizeof name);
    AppendStatus st = msg_append(name, text, strlen(text), path, sizeof path);
    if (st == APPEND_OPEN_FAILED) return 1;
    if (st == APPEND_WRITE_FAILED) return 2;
    return node_flag_update(node, NF_NODE_MSG, true, true, 0) ? 0 : 3;
}
