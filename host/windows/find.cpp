// Existence, size and removal of files, and the names the door gives files
// it creates in the BBS's directories (the POSIX build's rule, so that
// both builds leave the same trees).
#include "host/windows/winio.h"

bool host_find(const char* path, char* out, size_t outsz) {
    if (out && outsz) out[0] = '\0';
    if (!path || !*path) return false;
    std::string real;
    if (!winio::find_file(path, real)) return false;
    if (!out) return true;
    return host_copy_out(real, out, outsz);
}

// The file system ignores case: there is no likelier name to try first.
bool host_find_seldom(const char* path, char* out, size_t outsz) { return host_find(path, out, outsz); }

long host_file_size(const char* path) {
    if (!path || !*path) return -1;
    std::string real;
    if (!winio::find_file(path, real)) return -1;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(real.c_str(), GetFileExInfoStandard, &data)) return -1;
    unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return size > 0x7FFFFFFFull ? -1 : static_cast<long>(size);
}

int host_remove(const char* path) {
    if (!path || !*path) return -1;
    std::string real;
    if (!winio::resolve_existing(path, winio::Want::Regular, true, real)) return -1;
    return host_sys.DeleteFileA(real.c_str()) ? 0 : -1;
}

bool host_is_dir(const char* path) {
    if (!path || !*path) return false;
    std::string real;
    return winio::resolve_existing(path, winio::Want::Directory, true, real);
}

void host_bbs_name(const char* path, char* out, size_t outsz) {
    if (!out || outsz == 0) return;
    out[0] = '\0';
    if (!path || !*path) return;
    std::string real;
    if (!winio::resolve_existing(path, winio::Want::Regular, true, real)) real = winio::resolve_folders(path, true);
    host_copy_out(real, out, outsz);
}
