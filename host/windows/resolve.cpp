// Paths on Windows: splitting at either separator, joining with '\', and
// telling files from folders.  The file system finds names whatever their
// letter case; a component is looked up with FindFirstFileEx so that the
// name comes back as stored and a device name (NUL, CON, COM1) that every
// folder seems to hold is never taken for a file.
#include <cstring>

#include "common/bounded.h"
#include "host/wildcard.h"
#include "host/windows/winio.h"

namespace winio {
namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool kind_ok(DWORD attributes, Want want) {
    switch (want) {
    case Want::Regular: return is_regular(attributes);
    case Want::Directory: return is_directory(attributes);
    case Want::Any: return true;
    }
    return false;
}

bool is_dot_name(const std::string& c) { return c == "." || c == ".."; }

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, with any extension: devices that
// every folder seems to hold (Wine even lists them), never files.
bool is_device_name(const std::string& c) {
    std::string stem = c.substr(0, c.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& ch : stem) ch = fold(ch);
    static const char* const plain[] = {"con", "prn", "aux", "nul"};
    for (const char* p : plain)
        if (stem == p) return true;
    return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

bool is_regular(DWORD a) { return !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)); }
bool is_directory(DWORD a) { return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY); }

Split split(const std::string& path) {
    Split s;
    size_t i = 0;
    auto sep = [&](size_t k) { return k < path.size() && host_is_sep(path[k]); };
    if (sep(0) && sep(1)) {
        // \\server\share\ is the root of a network path.
        size_t server_end = 2;
        while (server_end < path.size() && !sep(server_end)) server_end++;
        size_t share_end = server_end + 1;
        while (share_end < path.size() && !sep(share_end)) share_end++;
        std::string server = path.substr(2, server_end - 2);
        std::string share = share_end > server_end ? path.substr(server_end + 1, share_end - server_end - 1) : "";
        s.root = "\\\\" + server + "\\" + share + "\\";
        i = share_end + 1;
    } else if (path.size() >= 2 && path[1] == ':') {
        s.root = path.substr(0, 2);
        i = 2;
        if (sep(2)) {
            s.root += '\\';
            i = 3;
        }
    } else if (sep(0)) {
        s.root = "\\";
        i = 1;
    }
    while (i < path.size()) {
        size_t j = i;
        while (j < path.size() && !sep(j)) j++;
        if (j > i) s.parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return s;
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    char last = dir.back();
    if (last == '\\' || last == '/' || last == ':') return dir + name;
    return dir + "\\" + name;
}

std::string prefix(const Split& s, size_t n) {
    std::string out = s.root;
    for (size_t i = 0; i < n && i < s.parts.size(); i++) out = join(out, s.parts[i]);
    return out;
}

std::string dir_of(const std::string& path) {
    Split s = split(path);
    if (s.parts.empty()) return s.root;
    return prefix(s, s.parts.size() - 1);
}

std::string base_of(const std::string& path) {
    Split s = split(path);
    return s.parts.empty() ? "" : s.parts.back();
}

namespace {

// The entry name as dir stores it, or false when dir holds no such entry
// (devices and wildcards are never entries).
bool stored_name(const std::string& dir, const std::string& name, DWORD* attributes, std::string& stored) {
    if (host_has_wildcard(name.c_str()) || is_device_name(name)) return false;
    std::string full = join(dir, name);
    if (is_dot_name(name)) {
        *attributes = GetFileAttributesA(full.c_str());
        stored = name;
        return *attributes != INVALID_FILE_ATTRIBUTES;
    }
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileExA(full.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
    if (f == INVALID_HANDLE_VALUE) return false;
    FindClose(f);
    *attributes = fd.dwFileAttributes;
    stored = fd.cFileName;
    return true;
}

// Root and the first n parts, each existing folder spelled as stored;
// false when one of them is not a folder.
bool stored_folders(const Split& s, size_t n, std::string& dir) {
    dir = s.root;
    for (size_t i = 0; i < n; i++) {
        DWORD a;
        std::string name;
        if (!stored_name(dir, s.parts[i], &a, name) || !is_directory(a)) return false;
        dir = join(dir, name);
    }
    return true;
}

}  // namespace

bool resolve_existing(const std::string& path, Want want, bool allow_hidden, std::string& real) {
    Split s = split(path);
    if (s.parts.empty()) {
        DWORD a = s.root.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(s.root.c_str());
        if (a == INVALID_FILE_ATTRIBUTES || !kind_ok(a, want)) return false;
        real = s.root;
        return true;
    }
    const std::string& name = s.parts.back();
    if (name[0] == '.' && !is_dot_name(name) && !allow_hidden) return false;
    std::string dir, stored;
    DWORD a;
    if (!stored_folders(s, s.parts.size() - 1, dir) || !stored_name(dir, name, &a, stored) || !kind_ok(a, want))
        return false;
    real = join(dir, stored);
    return true;
}

bool find_file(const std::string& path, std::string& real) {
    Split s = split(path);
    if (s.parts.empty()) return false;
    const std::string& last = s.parts.back();
    if (!host_has_wildcard(last.c_str())) return resolve_existing(path, Want::Regular, false, real);
    std::string dir;
    if (!stored_folders(s, s.parts.size() - 1, dir)) return false;
    // Matched here rather than by the system, whose patterns also match
    // the short 8.3 names ("*.MSG" would find "notes.msgx" as NOTES~1.MSG).
    std::string best;
    each_entry(dir, [&](const char* n, DWORD a) {
        if (n[0] == '.' || !is_regular(a) || !host_wild_match(last.c_str(), n)) return;
        if (best.empty() || strcmp(n, best.c_str()) < 0) best = n;
    });
    if (best.empty()) return false;
    real = join(dir, best);
    return true;
}

std::string resolve_folders(const std::string& path, bool lower) {
    Split s = split(path);
    auto lowered = [&](std::string t) {
        if (lower)
            for (char& c : t) c = fold(c);
        return t;
    };
    std::string dir = s.root;
    bool exists = true;
    for (size_t i = 0; i + 1 < s.parts.size(); i++) {
        DWORD a;
        std::string stored;
        if (exists && stored_name(dir, s.parts[i], &a, stored) && is_directory(a)) {
            dir = join(dir, stored);
        } else {
            exists = false;
            dir = join(dir, lowered(s.parts[i]));
        }
    }
    if (s.parts.empty()) return dir;
    return join(dir, lowered(s.parts.back()));
}

}  // namespace winio
