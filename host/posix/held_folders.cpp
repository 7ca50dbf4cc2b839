// Folders held open while a HostFolderHold lives (the BBS's directories,
// as the drop file names them), and path calls inside them made relative
// to them.
//
// On a shared volume whose settings keep every node coherent, the kernel
// asks the server about each folder on a path at every call: a status call
// five folders below the mount point costs about four times one made from
// an open folder.  A held folder is opened with O_PATH (no read access
// needed, nothing to flush at close) and its real path read back from
// /proc/self/fd, which is what a component-by-component realpath gives,
// in one look instead of one readlink per folder.
//
// A held folder stays the folder that was there when it was opened: a
// folder renamed or replaced meanwhile is not followed by name.  Where the
// server has forgotten it (ESTALE) the hold is let go and the path used.
#include "host/posix/held_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "common/bounded.h"
#include "host/host.h"
#include "host/posix/fileio.h"

namespace hostio {
namespace {

struct Held {
    std::string path;   // its real path, no trailing '/'
    Fd fd;
};

// Never destroyed, as the handle table: exit handlers may still make path
// calls after static destructors would have run.
std::vector<Held>& held() {
    static std::vector<Held>* h = new std::vector<Held>;
    return *h;
}
int holds = 0;   // HostFolderHold objects alive

// path lies in (or is) folder: folder is a prefix ending at a component.
bool inside(const char* path, const std::string& folder, size_t& rest) {
    if (strncmp(path, folder.c_str(), folder.size()) != 0) return false;   // stops at path's end
    char next = path[folder.size()];
    if (next != '\0' && next != '/' && folder != "/") return false;
    rest = folder.size();
    return true;
}

bool read_real_path(int fd, std::string& real) {
    char link[48], buf[PATH_MAX + 1];
    format_bounded(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, buf, sizeof buf);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf || buf[0] != '/') return false;
    real.assign(buf, static_cast<size_t>(n));
    // A folder removed meanwhile shows as "… (deleted)": not one to hold.
    static const char kDeleted[] = " (deleted)";
    return real.size() < sizeof kDeleted ||
           real.compare(real.size() - (sizeof kDeleted - 1), std::string::npos, kDeleted) != 0;
}

}  // namespace

At at(const char* path) {
    const Held* best = nullptr;
    size_t best_len = 0, len = 0;
    if (path && path[0] == '/') {
        for (const Held& h : held())
            if (h.fd.valid() && inside(path, h.path, len) && (!best || len > best_len)) {
                best = &h;
                best_len = len;
            }
    }
    if (!best) return At{AT_FDCWD, path};
    const char* rel = path + best_len;
    while (*rel == '/') rel++;
    return At{best->fd.get(), *rel ? rel : "."};
}

bool hold_folder(const std::string& path, std::string& real) {
    if (holds == 0 || path.empty() || path[0] != '/') return false;
#if defined(O_PATH)
    Fd fd(open_retry(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
    if (!fd.valid() || !read_real_path(fd.get(), real)) return false;
    for (const Held& h : held())
        if (h.fd.valid() && h.path == real) return true;   // held already
    held().push_back(Held{real, std::move(fd)});
    return true;
#else
    (void)real;
    return false;
#endif
}

void release_folder(int dirfd) {
    for (Held& h : held())
        if (h.fd.get() == dirfd) h.fd.reset();
}

}  // namespace hostio

HostFolderHold::HostFolderHold() { hostio::holds++; }

HostFolderHold::~HostFolderHold() {
    if (--hostio::holds > 0) return;
    hostio::held().clear();
}
