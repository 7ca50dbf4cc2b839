// Look-up of existing paths whatever the letter case of their components.
// A BBS copied from a DOS installation names its files in upper case, one
// set up on this host in lower case; the door names them as DOS did.  A
// component is taken as written when it exists, else its lower-case name
// (how a BBS on this host names its files), else its directory is read and
// the first name in byte order that matches without regard to (ASCII) case
// is used, so the answer never depends on directory order.
//
// On a network file system every look-up is a round trip to the server, so
// the likely names come first and whole paths are tried before their
// components: a file found as written or in lower case beside folders
// found as written costs one or two calls, and a folder is read only when
// neither name is there.  While a HostFolderMemo lives, a folder read once
// answers the status calls for names in it where its entry's type tells.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "host/posix/held_folders.h"
#include "host/posix/fileio.h"
#include "host/posix/folder_memo.h"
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

std::string lowered(std::string t) {
    for (char& c : t) c = fold(c);
    return t;
}

// The first n components as written.
std::string prefix(const Split& s, size_t n) {
    std::string p = s.root;
    for (size_t i = 0; i < n; i++) p = join(p, s.parts[i]);
    return p;
}

bool is_kind(const std::string& path, Want want, struct stat* out = nullptr) {
    // A folder kept by a memo answers without a status call when its entry
    // tells; a caller that wants the status makes the call.
    if (!out) {
        Listed listed = listed_kind(path, want);
        if (listed != Listed::Unknown) return listed == Listed::Yes;
    }
    struct stat own;
    struct stat& st = out ? *out : own;
    if (host_sys.stat(path.c_str(), &st) != 0) return false;
    switch (want) {
    case Want::Regular: return S_ISREG(st.st_mode);
    case Want::Directory: return S_ISDIR(st.st_mode);
    case Want::Any: return true;
    }
    return false;
}

enum class Look { Found, Missing, NoFolder };

// The smallest name in dir accepted by match() whose entry is of kind want;
// NoFolder when dir cannot be read.
template <typename Match>
Look scan(const std::string& dir, Want want, Match match, std::string& best) {
    bool found = false;
    bool opened = list_names(dir, [&](const char* n) {
        if (!match(n)) return;
        if (found && strcmp(n, best.c_str()) >= 0) return;
        if (!is_kind(join(dir, n), want)) return;
        best = n;
        found = true;
    });
    if (!opened) return Look::NoFolder;
    return found ? Look::Found : Look::Missing;
}

// A case variant of c in dir, by reading dir.
Look scan_for(const std::string& dir, const std::string& c, Want want, bool allow_hidden, std::string& name) {
    if (c == "." || c == "..") return Look::Missing;
    return scan(dir, want, [&](const char* n) { return (allow_hidden || n[0] != '.') && same_name(n, c.c_str()); },
                name);
}

// One component c inside dir: the name as written (unless already known
// missing), else its lower-case name, else a case variant.
// With probe, the two likely names are asked of it instead of a status call.
bool step(const std::string& dir, const std::string& c, Want want, bool allow_hidden, bool written_missing,
          std::string& name, const Probe* probe = nullptr) {
    if (c[0] == '.' && !allow_hidden) return false;
    auto there = [&](const std::string& n) { return probe ? (*probe)(join(dir, n)) : is_kind(join(dir, n), want); };
    if (!written_missing && there(c)) {
        name = c;
        return true;
    }
    std::string lower = lowered(c);
    if (lower != c && there(lower)) {
        name = lower;
        return true;
    }
    return scan_for(dir, c, want, allow_hidden, name) == Look::Found;
}

// The first n components resolved as folders into dir: all of them as
// written when that is a folder, else the parent resolved and one step.
bool resolve_dir(const Split& s, size_t n, bool written_missing, std::string& dir) {
    if (n == 0) {
        dir = s.root;
        return true;
    }
    std::string written = prefix(s, n);
    if (!written_missing && is_kind(written, Want::Directory)) {
        dir = written;
        return true;
    }
    if (written_missing && n >= 2) {
        // The folders above as written first, the likeliest: a look inside
        // them that answers shows they are there, without a look at them.
        const std::string above = prefix(s, n - 1), lower = lowered(s.parts[n - 1]);
        std::string name;
        if (lower != s.parts[n - 1] && is_kind(join(above, lower), Want::Directory)) {
            dir = join(above, lower);
            return true;
        }
        Look look = scan_for(above, s.parts[n - 1], Want::Directory, true, name);
        if (look == Look::Missing) return false;
        if (look == Look::Found) {
            dir = join(above, name);
            return true;
        }
        // Not a folder that can be read as written: resolved below.
    }
    std::string parent, name;
    if (!resolve_dir(s, n - 1, false, parent)) return false;
    if (!step(parent, s.parts[n - 1], Want::Directory, true, parent == prefix(s, n - 1), name)) return false;
    dir = join(parent, name);
    return true;
}

}  // namespace

bool list_names(const std::string& dir, const std::function<void(const char*)>& each) {
    return list_entries(dir, [&](const char* name, unsigned char) { each(name); });
}

bool list_entries(const std::string& dir, const std::function<void(const char*, unsigned char)>& each) {
    if (bool opened; kept_entries(dir, each, opened)) return opened;
    int fd = from_held(dir.empty() ? "." : dir.c_str(),
                       [](int d, const char* p) { return ::openat(d, p, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return false;
    // Entries as the kernel gives them (struct dirent64's layout).
    alignas(struct dirent64) char buf[32768];
    for (;;) {
        ssize_t n = getdents64(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;   // the end, or a folder that cannot be read on: as readdir
        for (ssize_t at = 0; at < n;) {
            const struct dirent64* e = reinterpret_cast<const struct dirent64*>(buf + at);
            at += e->d_reclen;
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) each(e->d_name, e->d_type);
        }
    }
    ::close(fd);
    return true;
}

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

std::string with_last_lowered(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t from = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, from) + lowered(path.substr(from));
}

std::string resolve_as_written(const std::string& path) {
    Split s = split(path);
    return prefix(s, s.parts.size());
}

namespace {

// The name in dir as written, then in lower case, asked of the opener's
// probe; real names the one there.
bool probe_likely(const Probe& probe, const std::string& dir, const std::string& name, const std::string& lower,
                  std::string& real) {
    if (probe(join(dir, name))) {
        real = join(dir, name);
        return true;
    }
    if (lower == name || !probe(join(dir, lower))) return false;
    real = join(dir, lower);
    return true;
}

bool look_up(const Split& s, Want want, bool allow_hidden, std::string& real, struct stat* st, bool likely_missing,
             bool& folder_read, const Probe* probe = nullptr) {
    folder_read = false;
    if (s.parts.empty()) {
        if (s.root.empty() || !is_kind(s.root, want, st)) return false;
        real = s.root;
        return true;
    }
    const size_t n = s.parts.size();
    const std::string& last = s.parts.back();
    if (last[0] == '.' && !allow_hidden) return false;
    // The folders as written: the name as written, then in lower case.
    const std::string written_dir = prefix(s, n - 1);
    std::string name;
    if (!likely_missing && is_kind(join(written_dir, last), want, st)) {
        real = join(written_dir, last);
        return true;
    }
    std::string lower = lowered(last);
    if (!likely_missing && lower != last && is_kind(join(written_dir, lower), want, st)) {
        real = join(written_dir, lower);
        return true;
    }
    // A case variant in the folder as written, or else in the folder
    // found whatever its case.
    Look look = scan_for(written_dir, last, want, allow_hidden, name);
    folder_read = look != Look::NoFolder && last != "." && last != "..";
    if (look == Look::Missing) return false;
    if (look == Look::Found) {
        real = join(written_dir, name);
    } else {
        // Its folder is missing as written, and the likeliest place is the
        // folder in lower case (where resolve_dir looks next): the opener
        // tries the file there straight away, and a file found shows that
        // folder is there without a status call of its own.
        const std::string lower_dir = n >= 2 ? join(prefix(s, n - 2), lowered(s.parts[n - 2])) : written_dir;
        if (probe && lower_dir != written_dir && probe_likely(*probe, lower_dir, last, lower, real)) return true;
        std::string dir;
        if (!resolve_dir(s, n - 1, true, dir) || dir == written_dir) return false;
        if (!step(dir, last, want, allow_hidden, false, name, probe)) return false;
        real = join(dir, name);
    }
    return !st || is_kind(real, want, st);
}

}  // namespace

bool resolve_existing(const std::string& path, Want want, bool allow_hidden, std::string& real, struct stat* st,
                      bool likely_missing) {
    bool folder_read = false;
    return look_up(split(path), want, allow_hidden, real, st, likely_missing, folder_read);
}

bool resolve_or_new(const std::string& path, Want want, bool likely_missing, bool lower, std::string& real,
                    const Probe* probe) {
    Split s = split(path);
    bool folder_read = false;
    if (look_up(s, want, true, real, nullptr, likely_missing, folder_read, probe)) return true;
    // The folder as written was just read: the folders resolve as written.
    if (folder_read)
        real = join(prefix(s, s.parts.size() - 1), lower ? lowered(s.parts.back()) : s.parts.back());
    else
        real = resolve_folders(path, lower);
    return false;
}

bool find_file(const std::string& path, std::string& real, struct stat* st) {
    Split s = split(path);
    if (s.parts.empty()) return false;
    const std::string& last = s.parts.back();
    if (!host_has_wildcard(last.c_str())) return resolve_existing(path, Want::Regular, false, real, st);
    std::string dir, name;
    if (!resolve_dir(s, s.parts.size() - 1, false, dir)) return false;
    auto match = [&](const char* n) { return n[0] != '.' && host_wild_match(last.c_str(), n); };
    if (scan(dir, Want::Regular, match, name) != Look::Found) return false;
    real = join(dir, name);
    return !st || is_kind(real, Want::Regular, st);
}

namespace {

// A regular file, as the folder read typed the entry; a link (followed, as
// a status call would) or an entry the file system did not type is asked.
bool listed_regular(const std::string& dir, const std::string& name, unsigned char type) {
    if (type == DT_REG) return true;
    if (type != DT_LNK && type != DT_UNKNOWN) return false;
    return is_kind(join(dir, name), Want::Regular);
}

}  // namespace

bool find_seldom(const std::string& path, std::string& real) {
    Split s = split(path);
    if (s.parts.empty() || host_has_wildcard(s.parts.back().c_str())) return find_file(path, real);
    const std::string& last = s.parts.back();
    if (last[0] == '.') return false;
    const std::string dir = prefix(s, s.parts.size() - 1);
    std::vector<std::pair<std::string, unsigned char>> matches;
    bool opened = list_entries(dir, [&](const char* n, unsigned char type) {
        if (same_name(n, last.c_str())) matches.emplace_back(n, type);
    });
    // No folder as written that can be read: the whole look-up decides.
    if (!opened) return find_file(path, real);
    // The look-up's order of preference, from the one listing.
    const std::string lower = lowered(last);
    const std::pair<std::string, unsigned char>* best = nullptr;
    int best_rank = 3;
    for (const auto& m : matches) {
        int rank = m.first == last ? 0 : m.first == lower ? 1 : 2;
        if (rank > best_rank || (rank == best_rank && rank == 2 && m.first >= best->first)) continue;
        if (!listed_regular(dir, m.first, m.second)) continue;
        best = &m;
        best_rank = rank;
    }
    if (!best) return false;
    real = join(dir, best->first);
    return true;
}

std::string resolve_folders(const std::string& path, bool lower) {
    Split s = split(path);
    auto named = [&](const std::string& t) { return lower ? lowered(t) : t; };
    if (s.parts.empty()) return s.root;
    std::string dir;
    if (resolve_dir(s, s.parts.size() - 1, false, dir)) return join(dir, named(s.parts.back()));
    // Some folder is missing: those that exist resolved, the rest named.
    dir = s.root;
    bool exists = true;
    for (size_t i = 0; i + 1 < s.parts.size(); i++) {
        std::string name;
        if (exists && step(dir, s.parts[i], Want::Directory, true, false, name)) {
            dir = join(dir, name);
        } else {
            exists = false;
            dir = join(dir, named(s.parts[i]));
        }
    }
    return join(dir, named(s.parts.back()));
}

}  // namespace hostio
