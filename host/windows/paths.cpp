// Full paths, the working directory and the program's own path.
#include "host/windows/winio.h"

namespace {

int fail(char* out, size_t outsz) {
    if (out && outsz) out[0] = '\0';
    return -1;
}

// Calls fill(buffer, size) -> length needed or written, as the Win32
// path functions do, growing the buffer until the answer fits.
template <typename Fill>
bool grow(Fill fill, std::string& out) {
    std::vector<char> buf(MAX_PATH + 1);
    for (int round = 0; round < 8; round++) {
        DWORD n = fill(buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return false;
        if (n < buf.size()) {
            out.assign(buf.data(), n);
            return true;
        }
        buf.resize(n + 1 > buf.size() * 2 ? n + 1 : buf.size() * 2);
    }
    return false;
}

}  // namespace

// Windows resolves a full path without looking at the disk: nothing to keep.
HostPathMemo::HostPathMemo() {}
HostPathMemo::~HostPathMemo() {}
// Nor folders to hold: a path is handed to the system whole.
HostFolderHold::HostFolderHold() {}
HostFolderHold::~HostFolderHold() {}

int host_fullpath(const char* path, char* out, size_t outsz) {
    std::string full;
    std::string in = path && *path ? path : ".";
    bool trailing = host_is_sep(in.back());
    bool ok = grow([&](char* b, DWORD n) { return GetFullPathNameA(in.c_str(), n, b, nullptr); }, full);
    if (!ok) return fail(out, outsz);
    // "." names the folder itself: no separator after it, as on POSIX.
    if (!trailing && full.size() > 3 && full.back() == '\\') full.pop_back();
    return host_copy_out(full, out, outsz) ? 0 : -1;
}

int host_getcwd(char* out, size_t outsz) {
    std::string cwd;
    if (!grow([](char* b, DWORD n) { return GetCurrentDirectoryA(n, b); }, cwd)) return fail(out, outsz);
    // The root keeps its separator ("C:\"); other folders have none.
    if (cwd.size() > 3 && cwd.back() == '\\') cwd.pop_back();
    return host_copy_out(cwd, out, outsz) ? 0 : -1;
}

int host_chdir(const char* path) {
    if (!path || !*path) return -1;
    std::string real;
    if (!winio::resolve_existing(path, winio::Want::Directory, true, real)) return -1;
    return SetCurrentDirectoryA(real.c_str()) ? 0 : -1;
}

int host_self_path(const char*, char* out, size_t outsz) {
    std::string self;
    // GetModuleFileName cuts the name to the buffer and returns its size.
    std::vector<char> buf(MAX_PATH + 1);
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return fail(out, outsz);
        if (n < buf.size() - 1) {
            self.assign(buf.data(), n);
            break;
        }
        if (buf.size() > 32768) return fail(out, outsz);
        buf.resize(buf.size() * 2);
    }
    return host_copy_out(self, out, outsz) ? 0 : -1;
}
