// Reads through the POSIX system-call table that fail with EIO once a set
// number of them have succeeded: a disk error in the middle of a file.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

#include "host/host.h"

namespace failing_reads {
inline int good_left = 0;
inline ssize_t read(int fd, void* buf, size_t n) {
    if (good_left-- <= 0) {
        errno = EIO;
        return -1;
    }
    return host_sys_real.read(fd, buf, n);
}
}  // namespace failing_reads

// From now on `good` reads succeed and every later one fails, until the
// test puts host_sys back.
inline void fail_reads_after(int good) {
    failing_reads::good_left = good;
    host_sys.read = failing_reads::read;
}
