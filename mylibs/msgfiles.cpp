// Mechanics of the message files: names, the exclusive whole-file take,
// the exclusive append, showing a taken text, and announcing a message on
// a node record.
#include "mylibs/msgfiles.h"

#include <new>

#include "common/bounded.h"
#include "mylibs/nodeio.h"
#include "mylibs/xsdk.h"

void user_msg_name(unsigned user, char* out, size_t size) {
    format_bounded(out, size, "%sMSGS" HOST_SEP_STR "%4.4u.MSG", data_dir, user);
}

void node_msg_name(unsigned node, char* out, size_t size) {
    format_bounded(out, size, "%sMSGS" HOST_SEP_STR "N%3.3u.MSG", data_dir, node);
}

TakenFile::~TakenFile() {
    close();
    delete[] text;
}

void TakenFile::close() {
    if (handle >= 0) host_close(handle);
    handle = -1;
}

namespace {

// Reads exactly n bytes; fewer means failure.
bool read_all(int handle, char* buf, long n) {
    long got = 0;
    while (got < n) {
        long r = host_read(handle, buf + got, static_cast<size_t>(n - got));
        if (r <= 0) return false;
        got += r;
    }
    return true;
}

}  // namespace

void msg_take(const char* name, TakenFile* t) {
    if (!host_find(name, t->path, sizeof t->path)) copy_bounded(t->path, sizeof t->path, name);
    t->status = TAKE_EMPTY;
    if (flength(t->path) < 1) return;
    t->handle = nopen(t->path, HOST_RDWR);
    if (t->handle < 0) {
        t->status = TAKE_OPEN_FAILED;
        return;
    }
    // Measured under the exclusive open: a writer that appended since the
    // look above is read too, never cut off unread.
    t->length = host_length(t->handle);
    if (t->length < 1) {
        t->close();
        return;
    }
    if (t->length > kMsgFileMax) {
        t->status = TAKE_READ_FAILED;
        t->close();
        return;
    }
    t->text = new (std::nothrow) char[static_cast<size_t>(t->length) + 1];
    if (!t->text) {
        t->status = TAKE_ALLOC_FAILED;
        t->close();
        return;
    }
    if (host_seek(t->handle, 0, 0) != 0 || !read_all(t->handle, t->text, t->length)) {
        t->status = TAKE_READ_FAILED;
        t->close();
        delete[] t->text;
        t->text = nullptr;
        return;
    }
    t->text[t->length] = '\0';
    host_truncate(t->handle, 0);
    t->status = TAKE_DONE;
}

void msg_show(const char* text, long length) {
    const char* end = text + length;
    for (const char* p = text; p < end; p += strlen(p) + 1)
        if (*p) bputs(p);
}

AppendStatus msg_append(const char* name, const char* text, size_t length, char* path, size_t path_size) {
    host_bbs_name(name, path, path_size);
    int h = nopen(path, HOST_WRONLY | HOST_CREAT | HOST_APPEND);
    if (h < 0) return APPEND_OPEN_FAILED;
    long before = host_length(h);
    long written = host_write(h, text, length);
    if (written < 0 || static_cast<size_t>(written) != length) {
        // Nobody else can have written meanwhile (the open denies all).
        if (before >= 0) host_truncate(h, before);
        host_close(h);
        return APPEND_WRITE_FAILED;
    }
    host_close(h);
    return APPEND_DONE;
}

void node_flag_update(uint8_t number, uint16_t bit, bool set, bool only_in_use, unsigned user) {
    NodeRecord r{};
    if (node_read(number, &r, false)) {
        bool in_use = r.status == 3 || r.status == 4;
        if (only_in_use && !in_use) return;
        if (user && r.caller_number != user) return;
        if (((r.flags & bit) != 0) == set) return;
    }
    if (!node_read(number, &r, true)) return;
    if (!user || r.caller_number == user) {
        if (set) r.flags |= bit;
        else r.flags &= static_cast<uint16_t>(~bit);
    }
    putnodedat(number, &r);
}
