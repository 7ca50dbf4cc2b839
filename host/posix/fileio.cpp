// Descriptor ownership and EINTR-safe transfers for the file code.  Opens,
// reads and writes are retried after EINTR and short transfers are carried
// on; close is never retried, because the descriptor is released even when
// close reports EINTR and a retry could close a descriptor opened meanwhile.
#include "host/posix/fileio.h"

#include <cerrno>
#include <cstring>

#include "common/bounded.h"
#include "host/host.h"

namespace hostio {

int Fd::reset() {
    if (fd_ < 0) return 0;
    int r = host_sys.close(fd_);
    fd_ = -1;
    return r;
}

int open_retry(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = host_sys.open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

long read_full(int fd, void* buf, size_t n) {
    bool at_end = false;
    return read_full(fd, buf, n, at_end);
}

long read_full(int fd, void* buf, size_t n, bool& at_end, size_t end_after) {
    unsigned char* p = static_cast<unsigned char*>(buf);
    size_t done = 0;
    at_end = false;
    while (done < n) {
        ssize_t r = host_sys.read(fd, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? static_cast<long>(done) : -1;
        }
        if (r == 0) {
            at_end = true;
            break;
        }
        done += static_cast<size_t>(r);
        if (done < n && done >= end_after) {
            at_end = true;
            break;
        }
    }
    return static_cast<long>(done);
}

long write_full(int fd, const void* buf, size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(buf);
    size_t done = 0;
    while (done < n) {
        ssize_t r = host_sys.write(fd, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? static_cast<long>(done) : -1;
        }
        if (r == 0) {  // no progress and no error: treat as a full device
            errno = ENOSPC;
            return done > 0 ? static_cast<long>(done) : -1;
        }
        done += static_cast<size_t>(r);
    }
    return static_cast<long>(done);
}

}  // namespace hostio
