// The shared opener and its handles on Windows.  Handles are small numbers
// into a table that owns the system's handles; door code never sees one.
//
// Sharing modes are native: deny-all opens share nothing, deny-write opens
// share reading, deny-none opens share reading and writing, and a conflict
// (ERROR_SHARING_VIOLATION) is the "access denied" condition.  Record
// locks are LockFileEx locks, exclusive and never waited for; they are
// mandatory, so a read of a record another handle holds fails.  Each
// handle remembers the ranges it holds, because Windows, unlike the POSIX
// locks the door was written against, refuses a second lock of a range the
// same handle holds and reports an unlock of a range it does not.
#include <climits>
#include <utility>

#include "host/windows/winio.h"

namespace {

using winio::Handle;

struct Range {
    long off, len;
};

struct Slot {
    Handle h;
    bool append = false;
    std::vector<Range> locks;
};

// Never destroyed: exit handlers may still close handles after static
// destructors would have run; the system closes what is left at exit.
std::vector<Slot>& table() {
    static std::vector<Slot>* t = new std::vector<Slot>;
    return *t;
}

Slot* slot_of(int handle) {
    std::vector<Slot>& t = table();
    if (handle < 0 || static_cast<size_t>(handle) >= t.size() || !t[handle].h.valid()) return nullptr;
    return &t[handle];
}

DWORD access_of(int access) {
    switch (access & (HOST_RDONLY | HOST_WRONLY | HOST_RDWR)) {
    case 0:
    case HOST_RDONLY: return GENERIC_READ;
    case HOST_WRONLY: return GENERIC_WRITE;
    case HOST_RDWR: return GENERIC_READ | GENERIC_WRITE;
    default: return 0;
    }
}

DWORD share_of(HostShare share) {
    switch (share) {
    case HOST_DENY_ALL: return 0;
    case HOST_DENY_WRITE: return FILE_SHARE_READ;
    case HOST_DENY_NONE: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
    return 0;
}

bool seek(HANDLE h, long long off, DWORD method, long long* now) {
    return host_sys.SetFilePointerEx(h, off, now, method) != 0;
}

bool set_length(HANDLE h, long long len) {
    long long was;
    if (!seek(h, 0, FILE_CURRENT, &was) || !seek(h, len, FILE_BEGIN, nullptr)) return false;
    bool ok = host_sys.SetEndOfFile(h) != 0;
    // The position stays where it was, as with ftruncate.
    return seek(h, was, FILE_BEGIN, nullptr) && ok;
}

// Neither a link (a reparse point) nor a folder, and one name only: a
// second name may lie outside the tree.
bool plain_file(HANDLE h) {
    unsigned long attributes = 0, links = 0;
    long long written = 0;
    if (!host_sys.GetFileInformationByHandle(h, &attributes, &links, &written)) return false;
    return !(attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) && links <= 1;
}

bool holds(const Slot& s, long off, long len) {
    for (const Range& r : s.locks)
        if (r.off == off && r.len == len) return true;
    return false;
}

}  // namespace

namespace winio {

bool Handle::reset() {
    if (!valid()) return true;
    bool ok = host_sys.CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
}

int add_handle(Handle h, bool append) {
    std::vector<Slot>& t = table();
    for (size_t i = 0; i < t.size(); i++) {
        if (!t[i].h.valid()) {
            t[i] = Slot{std::move(h), append, {}};
            return static_cast<int>(i);
        }
    }
    if (t.size() >= static_cast<size_t>(INT_MAX)) return HOST_ERR_OTHER;
    t.push_back(Slot{std::move(h), append, {}});
    return static_cast<int>(t.size() - 1);
}

HANDLE handle_of(int handle) {
    Slot* s = slot_of(handle);
    return s ? s->h.get() : INVALID_HANDLE_VALUE;
}

}  // namespace winio

int host_open(const char* path, int access, HostShare share) {
    DWORD want = access_of(access);
    if (!path || !*path || want == 0) return HOST_ERR_OTHER;
    std::string real;
    if (winio::resolve_existing(path, winio::Want::Any, true, real)) {
        if (winio::is_directory(GetFileAttributesA(real.c_str()))) return HOST_ERR_OTHER;
    } else {
        if (!(access & HOST_CREAT)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return HOST_ERR_OTHER;
        }
        real = winio::resolve_folders(path, false);
    }
    DWORD disposition = (access & HOST_CREAT) ? OPEN_ALWAYS : OPEN_EXISTING;
    const bool nolink = (access & HOST_NOLINK) != 0;
    // A link is opened as itself, so what it points to is never touched.
    DWORD flags = FILE_ATTRIBUTE_NORMAL | (nolink ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    Handle h(host_sys.CreateFileA(real.c_str(), want, share_of(share), disposition, flags));
    if (!h.valid()) return GetLastError() == ERROR_SHARING_VIOLATION ? HOST_ERR_DENIED : HOST_ERR_OTHER;
    // A device reached through a file name (CON, COM1, a pipe) is no file.
    if (GetFileType(h.get()) != FILE_TYPE_DISK) return HOST_ERR_OTHER;
    if (nolink && !plain_file(h.get())) return HOST_ERR_OTHER;
    // Cut only now: the sharing check has passed, so no other holder's
    // data is destroyed by an open that is refused.
    if ((access & HOST_TRUNC) && !set_length(h.get(), 0)) return HOST_ERR_OTHER;
    return winio::add_handle(std::move(h), (access & HOST_APPEND) != 0);
}

bool host_open_missed() {
    DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}

int host_close(int handle) {
    Slot* s = slot_of(handle);
    if (!s) return -1;
    s->locks.clear();
    return s->h.reset() ? 0 : -1;
}

long host_read(int handle, void* buf, size_t n) {
    bool at_end = false;
    return host_read_to_end(handle, buf, n, at_end);
}

long host_read_to_end(int handle, void* buf, size_t n, bool& at_end) {
    at_end = false;
    Slot* s = slot_of(handle);
    if (!s) return -1;
    unsigned char* p = static_cast<unsigned char*>(buf);
    size_t done = 0;
    while (done < n) {
        size_t left = n - done;
        unsigned long want = left > (1u << 30) ? (1u << 30) : static_cast<unsigned long>(left);
        unsigned long got = 0;
        // ERROR_LOCK_VIOLATION: another handle holds a lock on these bytes.
        if (!host_sys.ReadFile(s->h.get(), p + done, want, &got)) return done > 0 ? static_cast<long>(done) : -1;
        if (got == 0) {
            at_end = true;
            break;
        }
        done += got;
    }
    return static_cast<long>(done);
}

long host_write(int handle, const void* buf, size_t n) {
    Slot* s = slot_of(handle);
    if (!s) return -1;
    if (n == 0) return 0;
    if (s->append && !seek(s->h.get(), 0, FILE_END, nullptr)) return -1;
    const unsigned char* p = static_cast<const unsigned char*>(buf);
    size_t done = 0;
    while (done < n) {
        size_t left = n - done;
        unsigned long want = left > (1u << 30) ? (1u << 30) : static_cast<unsigned long>(left);
        unsigned long put = 0;
        if (!host_sys.WriteFile(s->h.get(), p + done, want, &put) || put == 0)
            return done > 0 ? static_cast<long>(done) : -1;
        done += put;
    }
    return static_cast<long>(done);
}

long host_seek(int handle, long off, int whence) {
    Slot* s = slot_of(handle);
    static const DWORD methods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (!s || whence < 0 || whence > 2) return -1;
    long long now;
    if (!seek(s->h.get(), off, methods[whence], &now) || now > LONG_MAX) return -1;
    return static_cast<long>(now);
}

long host_length(int handle) {
    Slot* s = slot_of(handle);
    long long size;
    if (!s || !host_sys.GetFileSizeEx(s->h.get(), &size) || size > LONG_MAX) return -1;
    return static_cast<long>(size);
}

int host_truncate(int handle, long len) {
    Slot* s = slot_of(handle);
    if (!s || len < 0) return -1;
    return set_length(s->h.get(), len) ? 0 : -1;
}

int host_sync(int handle) {
    Slot* s = slot_of(handle);
    return s && host_sys.FlushFileBuffers(s->h.get()) ? 0 : -1;
}

int host_lock(int handle, long off, long len) {
    return host_try_lock(handle, off, len) == HostLockTry::Taken ? 0 : -1;
}

HostLockTry host_try_lock(int handle, long off, long len) {
    Slot* s = slot_of(handle);
    if (!s || off < 0 || len <= 0) return HostLockTry::Failed;
    if (holds(*s, off, len)) return HostLockTry::Taken;
    if (!host_sys.LockFileEx(s->h.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, off, len))
        // Only a lock violation is another holder; ERROR_NOT_SUPPORTED and
        // the like come from a share or device without locks.
        return GetLastError() == ERROR_LOCK_VIOLATION ? HostLockTry::Refused : HostLockTry::Failed;
    s->locks.push_back(Range{off, len});
    return HostLockTry::Taken;
}

int host_unlock(int handle, long off, long len) {
    Slot* s = slot_of(handle);
    if (!s || off < 0 || len <= 0) return -1;
    for (size_t i = 0; i < s->locks.size(); i++) {
        if (s->locks[i].off == off && s->locks[i].len == len) {
            s->locks.erase(s->locks.begin() + static_cast<long>(i));
            return host_sys.UnlockFileEx(s->h.get(), off, len) ? 0 : -1;
        }
    }
    return 0;   // nothing held there: nothing to let go
}

int host_locked_elsewhere(int handle, long off, long len) {
    Slot* s = slot_of(handle);
    if (!s || off < 0 || len <= 0) return -1;
    if (holds(*s, off, len)) return 0;
    // Windows has no lock query: a lock that can be taken is let go again.
    if (host_sys.LockFileEx(s->h.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, off, len)) {
        host_sys.UnlockFileEx(s->h.get(), off, len);
        return 0;
    }
    return GetLastError() == ERROR_LOCK_VIOLATION ? 1 : -1;
}
