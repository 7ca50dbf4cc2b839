// The system-call table of the file code: every open, read, write, lock,
// move and removal of the host layer's file services goes through host_sys.
#include "host/windows/winio.h"

namespace {

// File calls made through host_sys land in these thin wrappers, which turn plain C types into the
// Win32 ones and hand the system's result back, zero meaning failure for the int calls. Offsets
// and lengths travel as long long and are split or joined here. The table is copied into host_sys,
// so one entry can be swapped while host_sys_real keeps the real set.
void* real_create(const char* path, unsigned long access, unsigned long share, unsigned long disposition,
                  unsigned long flags) {
    return ::CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
}
int real_read(void* h, void* buf, unsigned long n, unsigned long* done) {
    return ::ReadFile(h, buf, n, done, nullptr);
}
int real_write(void* h, const void* buf, unsigned long n, unsigned long* done) {
    return ::WriteFile(h, buf, n, done, nullptr);
}
int real_close(void* h) { return ::CloseHandle(h); }
int real_seek(void* h, long long off, long long* now, unsigned long method) {
    LARGE_INTEGER to, at;
    to.QuadPart = off;
    BOOL ok = ::SetFilePointerEx(h, to, &at, method);
    // now may be null when the caller does not need the new position; it is left alone on failure.
    if (ok && now) *now = at.QuadPart;
    return ok;
}
int real_size(void* h, long long* size) {
    LARGE_INTEGER s;
    BOOL ok = ::GetFileSizeEx(h, &s);
    if (ok) *size = s.QuadPart;
    return ok;
}
int real_flush(void* h) { return ::FlushFileBuffers(h); }
int real_set_end(void* h) { return ::SetEndOfFile(h); }
int real_move(const char* from, const char* to, unsigned long flags) { return ::MoveFileExA(from, to, flags); }
int real_delete(const char* path) { return ::DeleteFileA(path); }
unsigned long real_attributes(const char* path) { return ::GetFileAttributesA(path); }

OVERLAPPED at_offset(long long off) {
    OVERLAPPED ov = {};
    // Offset 0x100000005 becomes Offset 5 and OffsetHigh 1.
    ov.Offset = static_cast<DWORD>(off & 0xFFFFFFFF);
    ov.OffsetHigh = static_cast<DWORD>(off >> 32);
    return ov;
}
int real_lock(void* h, unsigned long flags, long long off, long long len) {
    OVERLAPPED ov = at_offset(off);
    // Without LOCKFILE_FAIL_IMMEDIATELY in flags this waits for the range. The handle must not be
    // opened with FILE_FLAG_OVERLAPPED, since ov ends with this call.
    return ::LockFileEx(h, flags, 0, static_cast<DWORD>(len & 0xFFFFFFFF), static_cast<DWORD>(len >> 32), &ov);
}
int real_unlock(void* h, long long off, long long len) {
    OVERLAPPED ov = at_offset(off);
    // The range must be exactly one that was locked; part of it cannot be released.
    return ::UnlockFileEx(h, 0, static_cast<DWORD>(len & 0xFFFFFFFF), static_cast<DWORD>(len >> 32), &ov);
}

int real_info(void* h, unsigned long* attributes, unsigned long* links, long long* written) {
    BY_HANDLE_FILE_INFORMATION info;
    // On failure the three outputs keep their old values. written is the raw FILETIME count, not
    // Unix seconds.
    if (!::GetFileInformationByHandle(h, &info)) return 0;
    *attributes = info.dwFileAttributes;
    *links = info.nNumberOfLinks;
    *written = static_cast<long long>((static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                      info.ftLastWriteTime.dwLowDateTime);
    return 1;
}

}  // namespace

// constexpr so that host_sys below is set before any other start-up code.
constexpr HostSys host_sys_real = {
    real_create, real_read,  real_write, real_close,  real_seek,       real_size, real_flush,
    real_set_end, real_move, real_delete, real_attributes, real_lock, real_unlock, real_info,
};
// Entries are matched to HostSys by position. real_close, real_flush and real_set_end share one
// type, so the compiler would accept them in the wrong order.
HostSys host_sys = host_sys_real;
