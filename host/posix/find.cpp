// Existence, size and removal of files found whatever their letter case,
// and the names the door gives files it creates in the BBS's directories.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "common/bounded.h"
#include "host/posix/fileio.h"
#include "host/posix/folder_memo.h"
#include "host/host.h"

namespace {

// The file `find` finds for path, its name copied out when out is given.
template <typename Find>
bool found_as(const char* path, char* out, size_t outsz, Find find) {
    if (out && outsz) out[0] = '\0';
    if (!path || !*path) return false;
    std::string real;
    if (!find(path, real)) return false;
    if (!out) return true;
    return host_copy_out(real, out, outsz);
}

}  // namespace

bool host_find(const char* path, char* out, size_t outsz) {
    return found_as(path, out, outsz, [](const char* p, std::string& real) { return hostio::find_file(p, real); });
}

bool host_find_seldom(const char* path, char* out, size_t outsz) {
    return found_as(path, out, outsz, [](const char* p, std::string& real) { return hostio::find_seldom(p, real); });
}

long host_file_size(const char* path) {
    if (!path || !*path) return -1;
    std::string real;
    struct stat st;
    if (!hostio::find_file(path, real, &st)) return -1;
    return static_cast<long>(st.st_size);
}

int host_remove(const char* path) {
    if (!path || !*path) return -1;
    std::string real;
    if (!hostio::resolve_existing(path, hostio::Want::Regular, true, real)) {
        errno = ENOENT;
        return -1;
    }
    return hostio::unlink_entry(real) == 0 ? 0 : -1;
}

bool host_is_dir(const char* path) {
    if (!path || !*path) return false;
    std::string real;
    return hostio::resolve_existing(path, hostio::Want::Directory, true, real);
}

void host_bbs_name(const char* path, char* out, size_t outsz) {
    if (!out || outsz == 0) return;
    out[0] = '\0';
    if (!path || !*path) return;
    std::string real;
    hostio::resolve_or_new(path, hostio::Want::Regular, false, true, real);
    host_copy_out(real, out, outsz);
}
