// The POSIX host's part of host/host.h: the system-call table of the file
// code and the path separator.  A test swaps host_sys to make the Nth
// write fail with ENOSPC or a read return EINTR.
#pragma once

#include <sys/types.h>

struct flock;
struct stat;

struct HostSys {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buf, size_t n);
    ssize_t (*write)(int fd, const void* buf, size_t n);
    int (*close)(int fd);
    off_t (*lseek)(int fd, off_t off, int whence);
    int (*fsync)(int fd);
    int (*ftruncate)(int fd, off_t len);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*flock)(int fd, int op);
    int (*fcntl_lock)(int fd, int cmd, struct flock* fl);
    int (*fstat)(int fd, struct stat* st);
    int (*stat)(const char* path, struct stat* st);
    int (*lstat)(const char* path, struct stat* st);
    int (*fchmod)(int fd, mode_t mode);
};

// The separator the door writes into paths it builds, and the test for one
// in a path it was given.
#define HOST_SEP_STR "/"
constexpr char HOST_SEP = '/';
inline bool host_is_sep(char c) { return c == '/'; }
// The door's program name as a command on this host (the usage text shows
// a command that runs).
constexpr char HOST_DOOR_COMMAND[] = "pelvane";
