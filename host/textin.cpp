// The buffered byte reader of text files, over the shared opener's handles
// (so the same on every host).
#include "host/host.h"

HostTextIn::~HostTextIn() { close(); }

namespace {
// Waits before each further attempt of an open that found nothing: a
// rename on a shared file system shows within milliseconds.
constexpr int kMissedWaitsMs[] = {10, 20, 40};
}  // namespace

bool HostTextIn::open(const char* path) {
    close();
    int h = host_open(path, HOST_RDONLY, HOST_DENY_NONE);
    if (h < 0) return false;
    h_ = h;
    return true;
}

bool HostTextIn::open_replaced(const char* path, bool (*whole)(const char*)) {
    if (open(path)) return true;
    for (int wait : kMissedWaitsMs) {
        if (!host_open_missed()) return false;
        host_sleep_ms(wait);
        if (open(path)) return true;
    }
    return host_open_missed() && whole && host_restore_replaced(path, whole) && open(path);
}

bool HostTextIn::adopt(int handle) {
    close();
    if (host_length(handle) < 0) return false;
    h_ = handle;
    return true;
}

int HostTextIn::get() {
    if (h_ < 0 || end_) return -1;
    if (pos_ == len_) {
        if (last_) {
            end_ = true;
            return -1;
        }
        // A read that stopped at the end needs no further read to show it;
        // one that stopped at an error is read again, which reports it.
        long n = host_read_to_end(h_, buf_, sizeof buf_, last_);
        if (n <= 0) {
            end_ = true;
            failed_ = n < 0;
            return -1;
        }
        pos_ = 0;
        len_ = static_cast<size_t>(n);
    }
    return buf_[pos_++];
}

void HostTextIn::close() {
    if (h_ >= 0) host_close(h_);
    h_ = -1;
    pos_ = len_ = 0;
    last_ = false;
    end_ = false;
    failed_ = false;
}

long host_whole_lines(const char* path, long max_bytes) {
    HostTextIn in;
    if (!in.open(path)) return -1;
    long lines = 0, bytes = 0;
    int c, last = -1;
    while ((c = in.get()) >= 0) {
        if (c == 0 || ++bytes > max_bytes) return -1;
        if (c == '\n') lines++;
        last = c;
    }
    return !in.failed() && last == '\n' ? lines : -1;
}
