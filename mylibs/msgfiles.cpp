// Mechanics of the message files: names, the exclusive take from the front
// of a file (all of it, or a bounded part with the rest moved up), the
// exclusive append, showing a taken text, and announcing a message on a
// node record.
#include "mylibs/msgfiles.h"

#include <new>

#include "common/bounded.h"
#include "mylibs/nodeio.h"
#include "mylibs/bbsio.h"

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

constexpr size_t kMoveChunk = 32768;   // bytes moved at a time

// Reads until n bytes or the end of the file, whichever comes first: the
// bytes read, or -1 when a read failed.
long read_upto(int handle, char* buf, long n) {
    long got = 0;
    while (got < n) {
        long r = host_read(handle, buf + got, static_cast<size_t>(n - got));
        if (r < 0) return -1;
        if (r == 0) break;
        got += r;
    }
    return got;
}

// The end at or before n that leaves no attribute code (Ctrl-A and the
// byte after it) cut in half; text starts on a code boundary.
long code_safe_end(const char* text, long n) {
    long i = 0;
    while (i < n) {
        if (text[i] != 1) {
            i++;
        } else if (i + 1 < n) {
            i += 2;
        } else {
            return i;
        }
    }
    return n;
}

// The code Ctrl-A Z (end of text) in text[0, n): bputs stops there, and
// so does the rest of the run it stands in.
bool holds_end_code(const char* text, long n) {
    for (long i = 0; i + 1 < n; i++) {
        if (text[i] != 1) continue;
        if (text[i + 1] == 'Z') return true;
        i++;
    }
    return false;
}

// Where a take of the first n bytes of a longer file ends: after its last
// line end, so the next look starts with a whole line, or where no code is
// cut when the text holds no line end.
long take_end(const char* text, long n) {
    for (long i = n; i > 0; i--)
        if (text[i - 1] == '\n') return i;
    return code_safe_end(text, n);
}

// Moves the bytes from `from` to the end of the file, as far as reads find
// them (not as far as a length measured before: on a shared file system a
// length can be out of date), to its front, makes them durable, and only
// then cuts the file after them.  Nobody else can write meanwhile (the open
// denies all).  A failure leaves the file uncut: messages may come twice,
// none is lost.
bool move_rest_to_front(int handle, long from) {
    static char chunk[kMoveChunk];
    long src = from, dst = 0;
    for (;;) {
        if (host_seek(handle, src, 0) != src) return false;
        long n = read_upto(handle, chunk, static_cast<long>(sizeof chunk));
        if (n < 0) return false;
        if (n == 0) break;
        if (host_seek(handle, dst, 0) != dst || host_write(handle, chunk, static_cast<size_t>(n)) != n) return false;
        src += n;
        dst += n;
    }
    // A cut that reached the disk before the moved bytes would leave the
    // old front of the file: messages never shown would be gone.
    return host_sync(handle) == 0 && host_truncate(handle, dst) == 0;
}

void fail_take(TakenFile* t) {
    t->status = TAKE_READ_FAILED;
    t->close();
    delete[] t->text;
    t->text = nullptr;
}

}  // namespace

void msg_take(const char* name, TakenFile* t) {
    if (!host_find(name, t->path, sizeof t->path)) copy_bounded(t->path, sizeof t->path, name);
    t->status = TAKE_EMPTY;
    t->rest_left = false;
    if (flength(t->path) < 1) return;
    // Never through a link: the file could be another caller's, or lie
    // outside the tree.
    t->handle = nopen(t->path, HOST_RDWR | HOST_NOLINK);
    long size = t->handle < 0 ? -1 : host_length(t->handle);
    // A file too large to move in pieces at once is left to the sysop.
    if (size < 0 || size > kMsgFileMax) {
        t->status = TAKE_OPEN_FAILED;
        t->close();
        return;
    }
    // The size only sizes the messages of a failure: the take reads to
    // the end of what is there.
    t->length = size < static_cast<long>(kMsgShowMax) ? size : static_cast<long>(kMsgShowMax);
    t->text = new (std::nothrow) char[static_cast<size_t>(kMsgShowMax) + 1];
    if (!t->text) {
        t->status = TAKE_ALLOC_FAILED;
        t->close();
        return;
    }
    long got = host_seek(t->handle, 0, 0) == 0 ? read_upto(t->handle, t->text, kMsgShowMax) : -1;
    if (got < 0) {
        fail_take(t);
        return;
    }
    // A read that ends before the length the file had under the lock is a
    // failure, not an end: nothing is cut that was not read.
    if (got < t->length) {
        fail_take(t);
        return;
    }
    if (got == 0) {
        t->close();
        return;
    }
    char more;
    long beyond = got == kMsgShowMax ? read_upto(t->handle, &more, 1) : 0;
    if (beyond < 0) {
        fail_take(t);
        return;
    }
    t->length = got;
    if (beyond > 0) {
        t->length = take_end(t->text, got);
        t->rest_left = true;
        // The messages after the take stay, in order, ahead of whatever
        // is appended later.  Should the move fail, the taken text is
        // shown all the same.
        move_rest_to_front(t->handle, t->length);
    } else {
        host_truncate(t->handle, 0);
    }
    t->text[t->length] = '\0';
    t->status = TAKE_DONE;
}

void msg_show(char* text, long length) {
    char* end = text + length;
    for (char* p = text; p < end; p += strlen(p) + 1) {
        // Each run between NULs in pieces the BBS's readers could take.
        for (char* piece = p; *piece;) {
            long left = static_cast<long>(strlen(piece));
            long n = left <= kMsgPieceMax ? left : code_safe_end(piece, kMsgPieceMax);
            char kept = piece[n];
            piece[n] = '\0';
            bputs(piece);
            piece[n] = kept;
            if (holds_end_code(piece, n)) break;
            piece += n;
        }
    }
}

void msg_show_more_waiting(const char* text, long length) {
    if (length > 0 && text[length - 1] != '\n') bputs("\r\n");
    bputs("\1n\1hMore messages are waiting: they follow at the next prompt.\1n\r\n");
}

AppendStatus msg_append(const char* name, const char* text, size_t length, char* path, size_t path_size) {
    host_bbs_name(name, path, path_size);
    int h = nopen(path, HOST_WRONLY | HOST_CREAT | HOST_APPEND | HOST_NOLINK);
    if (h < 0) return APPEND_OPEN_FAILED;
    long before = host_length(h);
    long written = host_write(h, text, length);
    // Durable before its flag is set: after a power cut a flag must not
    // announce a message the disk never got.
    if (written < 0 || static_cast<size_t>(written) != length || host_sync(h) != 0) {
        // Nobody else can have written meanwhile (the open denies all).
        if (before >= 0) host_truncate(h, before);
        host_close(h);
        return APPEND_WRITE_FAILED;
    }
    host_close(h);
    return APPEND_DONE;
}

bool node_flag_update(uint8_t number, uint16_t bit, bool set, bool only_in_use, unsigned user) {
    NodeRecord r{};
    if (node_read(number, &r, false)) {
        bool in_use = r.status == NODE_IN_USE || r.status == NODE_QUIET;
        if (only_in_use && !in_use) return true;
        if (user && r.caller_number != user) return true;
        if (((r.flags & bit) != 0) == set) return true;
    }
    if (!node_read(number, &r, true)) return false;
    if (!user || r.caller_number == user) {
        if (set) r.flags |= bit;
        else r.flags &= static_cast<uint16_t>(~bit);
    }
    return node_write(number, r);
}
