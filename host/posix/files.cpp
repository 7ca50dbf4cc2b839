// The shared opener and its handles.  Handles are small numbers into a
// table that owns the descriptors; door code never sees a descriptor.
//
// Only regular files are opened; HOST_NOLINK adds O_NOFOLLOW and refuses a
// file with more than one name.
//
// Sharing modes are emulated with flock(2) on the opened descriptor, taken
// without waiting: deny-all is an exclusive lock, deny-write a shared one,
// deny-none none.  Record locks are open-file-description locks: a process
// lock (F_SETLK) would vanish whenever any descriptor of the same file is
// closed in this process, for instance by a reader of the same file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "host/posix/fileio.h"
#include "host/posix/folder_memo.h"
#include "host/host.h"

#if defined(F_OFD_SETLK)
#define HOST_SETLK F_OFD_SETLK
#define HOST_GETLK F_OFD_GETLK
#else
// Hosts without open-file-description locks fall back to process locks.
#define HOST_SETLK F_SETLK
#define HOST_GETLK F_GETLK
#endif

namespace {

using hostio::Fd;

// An open file: its descriptor, and where its end was when it was opened,
// with the offset as this handle moved it (not known after an append).
struct Slot {
    Fd fd;
    long long size_at_open = 0;
    long long pos = 0;
    bool pos_known = true;
    bool append = false;
};

// Never destroyed: exit handlers may still close handles after static
// destructors would have run; the kernel closes what is left at exit.
std::vector<Slot>& table() {
    static std::vector<Slot>* t = new std::vector<Slot>;
    return *t;
}

Slot* slot_of(int handle) {
    std::vector<Slot>& t = table();
    if (handle < 0 || static_cast<size_t>(handle) >= t.size() || !t[handle].fd.valid()) {
        errno = EBADF;
        return nullptr;
    }
    return &t[handle];
}

int fd_of(int handle) {
    Slot* s = slot_of(handle);
    return s ? s->fd.get() : -1;
}

int add_handle(Fd fd, long long size, bool append) {
    std::vector<Slot>& t = table();
    Slot slot;
    slot.fd = std::move(fd);
    slot.size_at_open = size;
    slot.append = append;
    for (size_t i = 0; i < t.size(); i++) {
        if (!t[i].fd.valid()) {
            t[i] = std::move(slot);
            return static_cast<int>(i);
        }
    }
    if (t.size() >= static_cast<size_t>(INT_MAX)) return HOST_ERR_OTHER;
    t.push_back(std::move(slot));
    return static_cast<int>(t.size() - 1);
}

int open_flags(int access) {
    int kind = access & (HOST_RDONLY | HOST_WRONLY | HOST_RDWR);
    int flags;
    if (kind == HOST_RDONLY || kind == 0)
        flags = O_RDONLY;
    else if (kind == HOST_WRONLY)
        flags = O_WRONLY;
    else if (kind == HOST_RDWR)
        flags = O_RDWR;
    else
        return -1;
    if (access & HOST_CREAT) flags |= O_CREAT;
    if (access & HOST_APPEND) flags |= O_APPEND;
    if (access & HOST_NOLINK) flags |= O_NOFOLLOW;
    // HOST_TRUNC is applied after the sharing lock is held.  O_NONBLOCK
    // keeps a FIFO in a file's place from holding the open for ever; it
    // changes nothing for a regular file.
    return flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
}

// 0: lock held (or none wanted); HOST_ERR_DENIED; HOST_ERR_OTHER.
int take_share_lock(int fd, HostShare share) {
    if (share == HOST_DENY_NONE) return 0;
    int op = (share == HOST_DENY_ALL ? LOCK_EX : LOCK_SH) | LOCK_NB;
    int r;
    do {
        r = host_sys.flock(fd, op);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return 0;
    return errno == EWOULDBLOCK ? HOST_ERR_DENIED : HOST_ERR_OTHER;
}

int range_lock(int handle, long off, long len, short type, int cmd, struct flock* out) {
    int fd = fd_of(handle);
    if (fd < 0) return -1;
    if (off < 0 || len <= 0) {
        errno = EINVAL;
        return -1;
    }
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off;
    fl.l_len = len;
    fl.l_pid = 0;  // required for open-file-description locks
    int r;
    do {
        r = host_sys.fcntl_lock(fd, cmd, &fl);
    } while (r < 0 && errno == EINTR);
    if (out) *out = fl;
    return r < 0 ? -1 : 0;
}

// The file's likely names opened straight away, as written and then with
// its last component in lower case (the look-up's own first two tries, see
// resolve.cpp): an open that finds the file answers what a status call
// before it would, so such a file costs no call of its own.  Never creates.
// Invalid, with `tried` the name as written, when the open's answer is
// final: ENOENT (neither name is there: the look-up goes on from there) or
// an error of the file itself (EACCES, ESTALE, ...).  Invalid with `tried`
// empty when the full look-up must decide (a name not to be opened as it
// stands, a link in the way, a folder missing as written).
Fd open_likely(const char* path, int flags, std::string& tried) {
    tried.clear();
    std::string written = path;
    if (written.back() == '/') return Fd();
    flags &= ~O_CREAT;
    Fd fd(hostio::open_retry(written.c_str(), flags, 0));
    if (fd.valid()) return fd;
    if (errno == ENOTDIR || errno == ELOOP) return Fd();
    if (errno != ENOENT) {
        tried = written;
        return Fd();
    }
    std::string lower = hostio::with_last_lowered(written);
    if (lower != written) {
        fd = Fd(hostio::open_retry(lower.c_str(), flags, 0));
        if (fd.valid()) return fd;
        if (errno != ENOENT) return Fd();   // the full look-up decides
    }
    tried = hostio::resolve_as_written(written);
    errno = ENOENT;
    return Fd();
}

}  // namespace

int host_open(const char* path, int access, HostShare share) {
    if (!path || !*path) {
        errno = ENOENT;
        return HOST_ERR_OTHER;
    }
    int flags = open_flags(access);
    if (flags < 0) {
        errno = EINVAL;
        return HOST_ERR_OTHER;
    }
    std::string tried;
    Fd fd = open_likely(path, flags, tried);
    if (!fd.valid() && !tried.empty() && errno != ENOENT) return HOST_ERR_OTHER;
    if (!fd.valid()) {
        // In a folder found in another case, the file's likely names are
        // opened straight away as well; an open that fails otherwise than
        // by a missing name leaves the answer to a status call, as before.
        Fd probed;
        hostio::Probe open_there = [&](const std::string& p) {
            probed = Fd(hostio::open_retry(p.c_str(), flags & ~O_CREAT, 0));
            if (probed.valid() || errno == ENOENT) return probed.valid();
            struct stat st;
            return host_sys.stat(p.c_str(), &st) == 0;
        };
        std::string real;
        if (!hostio::resolve_or_new(path, hostio::Want::Any, !tried.empty(), false, real, &open_there)) {
            if (!(access & HOST_CREAT)) {
                errno = ENOENT;
                return HOST_ERR_OTHER;
            }
        } else if (!tried.empty() && real == tried && !(access & HOST_CREAT)) {
            // Just found missing by its own open: missing still (a reader
            // of a file being replaced tries again).
            errno = ENOENT;
            return HOST_ERR_OTHER;
        }
        fd = probed.valid() ? std::move(probed) : Fd(hostio::open_retry(real.c_str(), flags, 0666));
        if (!fd.valid()) return HOST_ERR_OTHER;
        if (flags & O_CREAT) hostio::note_created(real);
    }
    struct stat st;
    if (host_sys.fstat(fd.get(), &st) != 0) return HOST_ERR_OTHER;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return HOST_ERR_OTHER;
    }
    // A second name may lie outside the tree: such a file is left alone.
    if ((access & HOST_NOLINK) && st.st_nlink > 1) {
        errno = EMLINK;
        return HOST_ERR_OTHER;
    }
    int lock = take_share_lock(fd.get(), share);
    if (lock != 0) {
        int saved = errno;
        fd.reset();
        errno = saved;
        return lock;
    }
    if (access & HOST_TRUNC) {
        int r;
        do {
            r = host_sys.ftruncate(fd.get(), 0);
        } while (r < 0 && errno == EINTR);
        if (r != 0) return HOST_ERR_OTHER;
        st.st_size = 0;
    }
    return add_handle(std::move(fd), static_cast<long long>(st.st_size), (access & HOST_APPEND) != 0);
}

bool host_open_missed() { return errno == ENOENT || errno == ESTALE; }

int host_close(int handle) {
    Slot* s = slot_of(handle);
    if (!s) return -1;
    return s->fd.reset() == 0 ? 0 : -1;
}

namespace {

// Reads and moves the handle's offset as far as it read.
long read_slot(Slot& s, void* buf, size_t n, bool& at_end, size_t end_after) {
    long got = hostio::read_full(s.fd.get(), buf, n, at_end, end_after);
    if (got > 0) s.pos += got;
    return got;
}

// How many bytes from the handle's offset to where the file ended when it
// was opened; SIZE_MAX when the offset is not known.
size_t left_at_open(const Slot& s) {
    if (!s.pos_known) return SIZE_MAX;
    if (s.pos >= s.size_at_open) return 0;
    unsigned long long left = static_cast<unsigned long long>(s.size_at_open - s.pos);
    return left > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(left);
}

}  // namespace

long host_read(int handle, void* buf, size_t n) {
    Slot* s = slot_of(handle);
    if (!s) return -1;
    if (n == 0) return 0;
    bool at_end = false;
    return read_slot(*s, buf, n, at_end, SIZE_MAX);
}

// A regular file gives fewer bytes than asked only where it ends: a short
// read that has come as far as the file went when it was opened is the end
// (the read that would show it costs a round trip on a shared volume).
// One that stops before that reads on, so that an error after part of the
// file is reported, never taken for its end.
long host_read_to_end(int handle, void* buf, size_t n, bool& at_end) {
    at_end = false;
    Slot* s = slot_of(handle);
    if (!s) return -1;
    if (n == 0) return 0;
    return read_slot(*s, buf, n, at_end, left_at_open(*s));
}

long host_write(int handle, const void* buf, size_t n) {
    Slot* s = slot_of(handle);
    if (!s) return -1;
    if (n == 0) return 0;
    long put = hostio::write_full(s->fd.get(), buf, n);
    if (put > 0) s->pos += put;
    if (s->append) s->pos_known = false;   // written at an end it did not see
    return put;
}

long host_seek(int handle, long off, int whence) {
    Slot* s = slot_of(handle);
    if (!s) return -1;
    off_t r = host_sys.lseek(s->fd.get(), static_cast<off_t>(off), whence);
    if (r < 0) return -1;
    s->pos = static_cast<long long>(r);
    s->pos_known = true;
    return static_cast<long>(r);
}

long host_length(int handle) {
    int fd = fd_of(handle);
    if (fd < 0) return -1;
    struct stat st;
    if (host_sys.fstat(fd, &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

int host_truncate(int handle, long len) {
    int fd = fd_of(handle);
    if (fd < 0) return -1;
    if (len < 0) {
        errno = EINVAL;
        return -1;
    }
    int r;
    do {
        r = host_sys.ftruncate(fd, static_cast<off_t>(len));
    } while (r < 0 && errno == EINTR);
    return r == 0 ? 0 : -1;
}

int host_sync(int handle) {
    int fd = fd_of(handle);
    if (fd < 0) return -1;
    int r;
    do {
        r = host_sys.fsync(fd);
    } while (r < 0 && errno == EINTR);
    return r == 0 ? 0 : -1;
}

int host_lock(int handle, long off, long len) {
    return host_try_lock(handle, off, len) == HostLockTry::Taken ? 0 : -1;
}

HostLockTry host_try_lock(int handle, long off, long len) {
    if (range_lock(handle, off, len, F_WRLCK, HOST_SETLK, nullptr) == 0) return HostLockTry::Taken;
    // fcntl names a conflicting lock EACCES or EAGAIN, both allowed by
    // POSIX; anything else (ENOLCK, EOPNOTSUPP, EINVAL, EBADF) is no holder.
    return errno == EACCES || errno == EAGAIN ? HostLockTry::Refused : HostLockTry::Failed;
}

int host_unlock(int handle, long off, long len) {
    return range_lock(handle, off, len, F_UNLCK, HOST_SETLK, nullptr);
}

int host_locked_elsewhere(int handle, long off, long len) {
    struct flock fl;
    // Asking for a write lock reports read and write locks alike; locks
    // held through this same handle never conflict with it.
    if (range_lock(handle, off, len, F_WRLCK, HOST_GETLK, &fl) != 0) return -1;
    return fl.l_type == F_UNLCK ? 0 : 1;
}
