// Looking at files and folders without opening them (the sysop's tool):
// kind and times, directory listings, whether a program may be run, and
// the file system a folder is on.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "common/bounded.h"
#include "host/host.h"
#include "host/posix/fileio.h"

namespace {

// Answers questions about a path from its metadata, its directory entries or its file system's
// type number. The host_ functions first pass their path through real_path, which refuses null and
// empty names and finds existing entries whatever their letter case, and the system calls after it
// use the name found. No state is kept between calls.
bool real_path(const char* path, std::string& real) {
    if (!path || !*path) return false;
    return hostio::resolve_existing(path, hostio::Want::Any, true, real);
}

// One row ties a statfs type number to the name reported and to the choice between Network and
// Local.
struct FsMagic {
    unsigned long magic;
    const char* name;
    bool network;
};

// Linux statfs(2) magic numbers of the file systems a BBS tree is found
// on; the network ones forward locks only with the right settings.
const FsMagic kFileSystems[] = {
    {0xEF53, "ext4", false},          {0x58465342, "xfs", false},
    {0x9123683E, "btrfs", false},     {0x01021994, "tmpfs", false},
    {0x794C7630, "overlayfs", false}, {0x2FC12FC1, "zfs", false},
    {0x4D44, "vfat", false},          {0x5346544E, "ntfs", false},
    {0x2011BAB0, "exfat", false},     {0xF2F52010, "f2fs", false},
    {0x6969, "nfs", true},            {0x517B, "smb", true},
    {0xFF534D42, "cifs", true},       {0xFE534D42, "smb2", true},
    {0x65735546, "fuse", true},       {0x6B414653, "afs", true},
    {0x47504653, "gpfs", true},       {0x00C36400, "ceph", true},
    {0x0BD00BD0, "lustre", true},     {0x01021997, "9p", true},
};

}  // namespace

int host_file_info(const char* path, HostFileInfo& out) {
    out = HostFileInfo{};
    std::string real;
    struct stat st;
    if (!real_path(path, real)) {
        // A link to nothing is no file to the case-blind look-up, but it
        // is there under its name as written.
        if (path && *path && lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) out.link = true;
        return out.link ? 0 : -1;
    }
    if (lstat(real.c_str(), &st) != 0) return -1;
    out.link = S_ISLNK(st.st_mode);
    if (out.link && stat(real.c_str(), &st) != 0) return 0;   // a dangling link
    out.size = static_cast<long long>(st.st_size);
    out.mtime = static_cast<long long>(st.st_mtime);
    out.regular = S_ISREG(st.st_mode);
    out.dir = S_ISDIR(st.st_mode);
    return 0;
}

namespace {

// The folder's likely names read straight away, as written and then with
// its last component in lower case (the look-up's own first two tries):
// a read that opens answers what a status call before it would.  False
// when neither opens; the full look-up then decides.
bool list_likely(const std::string& dir, std::vector<std::string>& names) {
    auto keep = [&](const char* n) { names.push_back(n); };
    if (dir.back() == '/') return false;
    if (hostio::list_names(dir, keep)) return true;
    if (errno != ENOENT) return false;
    std::string lower = hostio::with_last_lowered(dir);
    return lower != dir && hostio::list_names(lower, keep);
}

}  // namespace

int host_list_dir(const char* dir, void (*each)(const char* name, void* ctx), void* ctx) {
    const std::string given = dir && *dir ? dir : ".";
    std::vector<std::string> names;
    if (!list_likely(given, names)) {
        names.clear();
        std::string real;
        if (!real_path(given.c_str(), real)) return -1;
        if (!hostio::list_names(real, [&](const char* n) { names.push_back(n); })) return -1;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) each(n.c_str(), ctx);
    return 0;
}

bool host_runnable(const char* path) {
    std::string real;
    if (!real_path(path, real)) return false;
    struct stat st;
    if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return access(real.c_str(), X_OK) == 0;
}

HostFsKind host_fs_kind(const char* path, char* name, size_t size) {
    // Set before anything can fail, so the early returns leave a readable name.
    copy_bounded(name, size, "unknown");
    std::string real;
    if (!real_path(path, real)) return HostFsKind::Unknown;
#if defined(__linux__)
    struct statfs fs;
    if (statfs(real.c_str(), &fs) != 0) return HostFsKind::Unknown;
    // f_type may be a signed type. On a 32-bit one 0xFF534D42 is negative and would widen to
    // 0xFFFFFFFFFF534D42; the mask brings it back to the table's value.
    unsigned long magic = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul;
    for (const FsMagic& f : kFileSystems)
        if (f.magic == magic) {
            copy_bounded(name, size, f.name);
            return f.network ? HostFsKind::Network : HostFsKind::Local;
        }
    // An unlisted type is shown by number, 0x1234 as "type 0x1234", and its kind stays Unknown.
    format_bounded(name, size, "type 0x%lx", magic);
#endif
    return HostFsKind::Unknown;
}
