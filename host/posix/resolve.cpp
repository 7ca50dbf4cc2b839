// Look-up of existing paths whatever the letter case of their components.
// A BBS copied from a DOS installation names its files in upper case, one
// set up on this host in lower case; the door names them as DOS did.  A
// component is taken as written when it exists; otherwise its directory is
// read and the first name in byte order that matches without regard to
// (ASCII) case is used, so the answer never depends on directory order.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/posix/fileio.h"
#include "host/wildcard.h"
#include "host/host.h"

namespace hostio {
namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (fold(*a) != fold(*b)) return false;
    return *a == *b;
}

struct Split {
    std::string root;                 // "/" or ""
    std::vector<std::string> parts;   // no empty parts
};

Split split(const std::string& path) {
    Split s;
    size_t i = 0;
    if (!path.empty() && path[0] == '/') s.root = "/";
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        if (j > i) s.parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return s;
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool is_kind(const std::string& path, Want want) {
    struct stat st;
    if (host_sys.stat(path.c_str(), &st) != 0) return false;
    switch (want) {
    case Want::Regular: return S_ISREG(st.st_mode);
    case Want::Directory: return S_ISDIR(st.st_mode);
    case Want::Any: return true;
    }
    return false;
}

// The smallest name in dir accepted by match() whose entry is of kind want.
template <typename Match>
bool scan(const std::string& dir, Want want, Match match, std::string& best) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    bool found = false;
    while (struct dirent* e = readdir(d)) {
        const char* n = e->d_name;
        if (!strcmp(n, ".") || !strcmp(n, "..")) continue;
        if (!match(n)) continue;
        if (found && strcmp(n, best.c_str()) >= 0) continue;
        if (!is_kind(join(dir, n), want)) continue;
        best = n;
        found = true;
    }
    closedir(d);
    return found;
}

// One component c inside dir: the name as written, else a case variant.
bool step(const std::string& dir, const std::string& c, Want want, bool allow_hidden,
          std::string& name) {
    bool hidden = c[0] == '.';
    if (hidden && !allow_hidden) return false;
    if (is_kind(join(dir, c), want)) {
        name = c;
        return true;
    }
    if (c == "." || c == "..") return false;
    return scan(dir, want, [&](const char* n) { return (allow_hidden || n[0] != '.') && same_name(n, c.c_str()); },
                name);
}

// Resolves every component but the last, as directories, into dir.
bool resolve_parents(const Split& s, std::string& dir) {
    dir = s.root;
    for (size_t i = 0; i + 1 < s.parts.size(); i++) {
        std::string name;
        if (!step(dir, s.parts[i], Want::Directory, true, name)) return false;
        dir = join(dir, name);
    }
    return true;
}

}  // namespace

std::string dir_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool resolve_existing(const std::string& path, Want want, bool allow_hidden, std::string& real) {
    Split s = split(path);
    if (s.parts.empty()) {
        if (s.root.empty() || !is_kind(s.root, want)) return false;
        real = s.root;
        return true;
    }
    std::string dir, name;
    if (!resolve_parents(s, dir)) return false;
    if (!step(dir, s.parts.back(), want, allow_hidden, name)) return false;
    real = join(dir, name);
    return true;
}

bool find_file(const std::string& path, std::string& real) {
    Split s = split(path);
    if (s.parts.empty()) return false;
    const std::string& last = s.parts.back();
    if (!host_has_wildcard(last.c_str())) return resolve_existing(path, Want::Regular, false, real);
    std::string dir, name;
    if (!resolve_parents(s, dir)) return false;
    auto match = [&](const char* n) { return n[0] != '.' && host_wild_match(last.c_str(), n); };
    if (!scan(dir, Want::Regular, match, name)) return false;
    real = join(dir, name);
    return true;
}

std::string resolve_folders(const std::string& path, bool lower) {
    Split s = split(path);
    std::string dir = s.root;
    bool exists = true;
    auto lowered = [&](std::string t) {
        if (lower)
            for (char& c : t) c = fold(c);
        return t;
    };
    for (size_t i = 0; i + 1 < s.parts.size(); i++) {
        std::string name;
        if (exists && step(dir, s.parts[i], Want::Directory, true, name)) {
            dir = join(dir, name);
        } else {
            exists = false;
            dir = join(dir, lowered(s.parts[i]));
        }
    }
    if (s.parts.empty()) return dir;
    return join(dir, lowered(s.parts.back()));
}

}  // namespace hostio
