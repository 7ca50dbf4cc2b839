// The Windows host's part of host/host.h: the system-call table of the file
// code and the path separator.  The table holds the Win32 calls the file
// code makes, in plain C types so that door code never sees <windows.h>
// (void* is a HANDLE, unsigned long a DWORD, int a BOOL, long long an
// offset).  A test swaps an entry to make the Nth write fail, a move find
// the target held open, or a lock be refused; failures set the last error.
#pragma once

struct HostSys {
    void* (*CreateFileA)(const char* path, unsigned long access, unsigned long share,
                         unsigned long disposition, unsigned long flags);
    int (*ReadFile)(void* h, void* buf, unsigned long n, unsigned long* done);
    int (*WriteFile)(void* h, const void* buf, unsigned long n, unsigned long* done);
    int (*CloseHandle)(void* h);
    int (*SetFilePointerEx)(void* h, long long off, long long* now, unsigned long method);
    int (*GetFileSizeEx)(void* h, long long* size);
    int (*FlushFileBuffers)(void* h);
    int (*SetEndOfFile)(void* h);
    int (*MoveFileExA)(const char* from, const char* to, unsigned long flags);
    int (*DeleteFileA)(const char* path);
    unsigned long (*GetFileAttributesA)(const char* path);
    int (*LockFileEx)(void* h, unsigned long flags, long long off, long long len);
    int (*UnlockFileEx)(void* h, long long off, long long len);
    // GetFileInformationByHandle: attributes, number of names, last write.
    int (*GetFileInformationByHandle)(void* h, unsigned long* attributes, unsigned long* links, long long* written);
};

// The separator the door writes into paths it builds, and the test for one
// in a path it was given: the BBS writes '\', a path read from a file may
// hold '/' as well.
#define HOST_SEP_STR "\\"
constexpr char HOST_SEP = '\\';
inline bool host_is_sep(char c) { return c == '\\' || c == '/'; }
// The door's program name as a command on this host (the usage text shows
// a command that runs).
constexpr char HOST_DOOR_COMMAND[] = "PELVANE.EXE";
