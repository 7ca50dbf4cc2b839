// Looking at files and folders without opening them (the sysop's tool):
// kind and times, directory listings, whether a program may be run, and
// the file system a folder is on.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "common/bounded.h"
#include "host/windows/winio.h"

namespace {

// Path questions are answered by resolving the name through winio::resolve_existing, with hidden
// names allowed and any kind accepted, and then asking Win32 about the spelling that comes back. A
// null or empty path fails at that first step, except that a directory listing takes it as ".". No
// state is kept between calls; failure shows as -1, 0 or HostFsKind::Unknown.
bool real_path(const char* path, std::string& real) {
    if (!path || !*path) return false;
    return winio::resolve_existing(path, winio::Want::Any, true, real);
}

// FILETIME (100 ns since 1601) to seconds since 1970.
long long unix_seconds(const FILETIME& t) {
    unsigned long long v = (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    // 116444736000000000 ticks divide to 11644473600 seconds and give 0, the start of 1970. The
    // subtraction is signed, so earlier times come out negative; fractions of a second are
    // dropped.
    return static_cast<long long>(v / 10000000ull) - 11644473600ll;
}

}  // namespace

int host_file_info(const char* path, HostFileInfo& out) {
    out = HostFileInfo{};
    std::string real;
    if (!real_path(path, real)) return -1;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(real.c_str(), GetFileExInfoStandard, &data)) return -1;
    // The attributes describe the link itself, not its target. A junction therefore sets both link
    // and dir, and regular stays false.
    out.link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    out.dir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out.regular = !out.dir && !out.link;
    out.size = static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    out.mtime = unix_seconds(data.ftLastWriteTime);
    return 0;
}

int host_list_dir(const char* dir, void (*each)(const char* name, void* ctx), void* ctx) {
    std::string real;
    if (!real_path(dir && *dir ? dir : ".", real)) return -1;
    std::string pattern = real + "\\*";
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return -1;
    std::vector<std::string> names;
    do {
        std::string n = fd.cFileName;
        if (n != "." && n != "..") names.push_back(n);
    } while (FindNextFileA(h, &fd));
    // The search is closed before the first callback, so each may create or remove entries in the
    // folder without disturbing it. Names are sorted by byte value, "B" before "a", and each
    // pointer lasts only for its call.
    FindClose(h);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) each(n.c_str(), ctx);
    return 0;
}

bool host_runnable(const char* path) {
    std::string real;
    if (!real_path(path, real)) return false;
    DWORD a = GetFileAttributesA(real.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return false;
    size_t dot = real.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = real.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext == ".EXE" || ext == ".COM";
}

HostFsKind host_fs_kind(const char* path, char* name, size_t size) {
    copy_bounded(name, size, "unknown");
    std::string real;
    if (!real_path(path, real)) return HostFsKind::Unknown;
    char root[MAX_PATH + 1];
    if (!GetVolumePathNameA(real.c_str(), root, sizeof root)) return HostFsKind::Unknown;
    char fs[64] = {0};
    // The name stays "unknown" when the volume does not tell its file system; the kind is still
    // worked out below.
    if (GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, nullptr, fs, sizeof fs)) copy_bounded(name, size, fs);
    UINT type = GetDriveTypeA(root);
    if (type == DRIVE_REMOTE || (root[0] == '\\' && root[1] == '\\')) return HostFsKind::Network;
    return type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR ? HostFsKind::Unknown : HostFsKind::Local;
}

// An SMB client's caching and lock settings are not shown to programs on
// Windows: the sysop checks them by the guide.
bool host_fs_settings(const char*, char* type, size_t tsize, char* missing, size_t msize) {
    copy_bounded(type, tsize, "");
    copy_bounded(missing, msize, "");
    return false;
}
