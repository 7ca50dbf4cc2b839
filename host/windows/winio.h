// Internal helpers of the Windows host layer (not for door code): handle
// ownership, the table behind the door's file handles, and path work with
// either separator.  The file system ignores letter case itself; what is
// left to do here is splitting paths, telling files from folders and
// devices, and naming new files the way the POSIX build does.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "host/copy_out.h"
#include "host/host.h"

namespace winio {

// The command line that the C run-time splits back into exactly these
// arguments (argv[0] first, null-terminated): each one quoted where it
// holds blanks or quotes, backslashes doubled only before a quote.
std::string command_line(const char* const argv[]);

// Owns one handle; closing goes through host_sys.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { reset(); }
    Handle(Handle&& o) noexcept : h_(o.release()) {}
    Handle& operator=(Handle&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = o.release();
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
    HANDLE release() {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }
    bool reset();   // close; true when nothing was open or it closed

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

// ---------------------------------------------------------------- handles

// The door's handles are small numbers into a table of open files.
int add_handle(Handle h, bool append);   // handle >= 0, or HOST_ERR_OTHER
HANDLE handle_of(int handle);            // INVALID_HANDLE_VALUE when not open

// ---------------------------------------------------------------- paths

struct Split {
    std::string root;                 // "", "\", "X:", "X:\" or "\\server\share\"
    std::vector<std::string> parts;   // no empty parts
};
Split split(const std::string& path);
// dir and name with one '\' between (none after a root that ends in one).
std::string join(const std::string& dir, const std::string& name);
// Root and the first n parts.
std::string prefix(const Split& s, size_t n);
std::string dir_of(const std::string& path);   // "" for a bare name
std::string base_of(const std::string& path);

enum class Want { Regular, Directory, Any };

// The path of an existing entry of kind want, each component spelled as
// its folder holds it.  Devices (NUL, CON, ...) are never entries;
// hidden names (a leading '.') are refused unless allow_hidden.
bool resolve_existing(const std::string& path, Want want, bool allow_hidden, std::string& real);
// First regular, non-hidden file in byte order of its name matching path,
// whose last component may hold * and ?.
bool find_file(const std::string& path, std::string& real);
// The path with '\' separators and existing folders spelled as stored;
// folders that do not exist are lower-cased when lower, and the last
// component too.
std::string resolve_folders(const std::string& path, bool lower);

// Calls fn(name, attributes) for every entry of dir but "." and "..".
template <typename Fn>
void each_entry(const std::string& dir, Fn fn) {
    WIN32_FIND_DATAA fd;
    std::string pattern = join(dir.empty() ? "." : dir, "*");
    HANDLE f = FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
    if (f == INVALID_HANDLE_VALUE) return;
    do {
        const char* n = fd.cFileName;
        if (!strcmp(n, ".") || !strcmp(n, "..")) continue;
        fn(n, fd.dwFileAttributes);
    } while (FindNextFileA(f, &fd));
    FindClose(f);
}

bool is_regular(DWORD attributes);
bool is_directory(DWORD attributes);

}  // namespace winio
