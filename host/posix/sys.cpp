// The system-call table of the file code.  Every open, read, write, lock
// and rename of the host layer's file services goes through host_sys, so a
// test can make the Nth write fail with ENOSPC or a read return EINTR.
// Calls by path are made from a held folder where the path lies in one
// (host/posix/held_folders.cpp).
#include "host/host.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/posix/held_folders.h"

namespace {

using hostio::from_held;

int real_open(const char* path, int flags, mode_t mode) {
    return from_held(path, [&](int d, const char* p) { return ::openat(d, p, flags, mode); });
}
ssize_t real_read(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }
ssize_t real_write(int fd, const void* buf, size_t n) { return ::write(fd, buf, n); }
int real_close(int fd) { return ::close(fd); }
off_t real_lseek(int fd, off_t off, int whence) { return ::lseek(fd, off, whence); }
int real_fsync(int fd) { return ::fsync(fd); }
int real_ftruncate(int fd, off_t len) { return ::ftruncate(fd, len); }
int real_rename(const char* from, const char* to) {
    hostio::At f = hostio::at(from), t = hostio::at(to);
    int r = ::renameat(f.dirfd, f.rel, t.dirfd, t.rel);
    if (r < 0 && errno == ESTALE && (f.dirfd != AT_FDCWD || t.dirfd != AT_FDCWD)) {
        hostio::release_folder(f.dirfd);
        hostio::release_folder(t.dirfd);
        r = ::rename(from, to);
    }
    return r;
}
int real_unlink(const char* path) {
    return from_held(path, [&](int d, const char* p) { return ::unlinkat(d, p, 0); });
}
int real_flock(int fd, int op) { return ::flock(fd, op); }
int real_fcntl_lock(int fd, int cmd, struct flock* fl) { return ::fcntl(fd, cmd, fl); }
int real_fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int real_stat(const char* path, struct stat* st) {
    return from_held(path, [&](int d, const char* p) { return ::fstatat(d, p, st, 0); });
}
int real_lstat(const char* path, struct stat* st) {
    return from_held(path, [&](int d, const char* p) { return ::fstatat(d, p, st, AT_SYMLINK_NOFOLLOW); });
}
int real_fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

}  // namespace

// constexpr so that host_sys below is set before any other start-up code.
constexpr HostSys host_sys_real = {
    real_open,  real_read,       real_write,      real_close, real_lseek,
    real_fsync, real_ftruncate,  real_rename,     real_unlink, real_flock,
    real_fcntl_lock, real_fstat, real_stat,       real_lstat, real_fchmod,
};
HostSys host_sys = host_sys_real;
