// The buffered byte reader of text files, over the shared opener's handles
// (so the same on every host).
#include "host/host.h"

HostTextIn::~HostTextIn() { close(); }

bool HostTextIn::open(const char* path) {
    close();
    int h = host_open(path, HOST_RDONLY, HOST_DENY_NONE);
    if (h < 0) return false;
    h_ = h;
    return true;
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
        long n = host_read(h_, buf_, sizeof buf_);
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
    end_ = false;
    failed_ = false;
}
