// Internal helpers of the host layer's file code (not for door code):
// descriptor ownership, EINTR-safe reads and writes, and the look-up of
// existing paths whatever the letter case of their components.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "host/copy_out.h"

namespace hostio {

// Owns one descriptor; closing goes through host_sys and is never retried
// (after EINTR the descriptor is already gone on Linux).
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = o.release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    int reset();   // close; the result of close(2), 0 when nothing was open

private:
    int fd_ = -1;
};

int open_retry(const char* path, int flags, mode_t mode);
// Reads up to n bytes, continuing after EINTR and short reads until n, end
// of file or an error; bytes read, or -1 when an error came before any.
long read_full(int fd, void* buf, size_t n);
// The same, telling in at_end whether a read found the end of the file.
// A read that gives fewer bytes than asked once end_after bytes are in is
// the end as well (for a regular file known to end there: it gives fewer
// only where it ends).
long read_full(int fd, void* buf, size_t n, bool& at_end, size_t end_after = SIZE_MAX);
// Writes all n bytes, continuing after EINTR and short writes; bytes
// written (less than n after an error), or -1 when nothing was written.
long write_full(int fd, const void* buf, size_t n);

enum class Want { Regular, Directory, Any };

// The real path of an existing entry: each component is taken as written
// when that exists, else in lower case when that exists, else the first
// entry in byte order whose name matches without regard to case.  Hidden
// names are refused as the last component unless allow_hidden.  With st,
// the entry's status as the look-up found it (no second call for it).
// With likely_missing, the caller has just found neither the name as
// written nor with its last component in lower case (with_last_lowered),
// and those two tries are not made again.
bool resolve_existing(const std::string& path, Want want, bool allow_hidden, std::string& real,
                      struct stat* st = nullptr, bool likely_missing = false);
std::string with_last_lowered(const std::string& path);
// resolve_existing (hidden names allowed, no status wanted), and when
// nothing is found, real is the path a new file of that name takes, as
// resolve_folders(path, lower) gives it, without a second look at a folder
// the look-up has just read.  True when found.
// With probe, a name in a folder found in another case than written is
// asked of probe (an opener's open) in place of the status calls of its
// likely names: true when the entry is there as want asks.
using Probe = std::function<bool(const std::string& path)>;
bool resolve_or_new(const std::string& path, Want want, bool likely_missing, bool lower, std::string& real,
                    const Probe* probe = nullptr);
// The path as resolve_existing names it when every component is found as
// written (empty components and a trailing '/' dropped).
std::string resolve_as_written(const std::string& path);
// First regular, non-hidden file matching path, whose last component may
// hold * and ? (matched without regard to case); with st, its status.
bool find_file(const std::string& path, std::string& real, struct stat* st = nullptr);
// find_file's answer for a name without wildcards that is seldom there:
// its folder is read first, which answers for every letter case at once,
// instead of two status calls that fail before it.
bool find_seldom(const std::string& path, std::string& real);
// The path with its folder components resolved where they exist; folders
// that do not exist are lower-cased when lower, the last component too.
std::string resolve_folders(const std::string& path, bool lower);

// Calls each(name) for every entry of folder dir ("." and ".." left out),
// in directory order; false when the folder cannot be opened.  The folder
// is read without the status call an opendir makes: on a network file
// system each call is a round trip.  While a HostFolderMemo lives, the
// folder's first read answers (folder_memo.h).
bool list_names(const std::string& dir, const std::function<void(const char*)>& each);
// As list_names, with each entry's type as the folder read gives it
// (DT_REG, DT_DIR, DT_LNK, ...; DT_UNKNOWN when the file system gives none).
bool list_entries(const std::string& dir, const std::function<void(const char*, unsigned char)>& each);

std::string dir_of(const std::string& path);           // "" for a bare name
std::string base_of(const std::string& path);

}  // namespace hostio
