// Full paths, the working directory and the program's own path.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host/posix/held_folders.h"
#include "host/posix/fileio.h"
#include "host/host.h"

namespace {

// Turns names into absolute paths and copies them into the caller's buffer. Relative input is
// joined to the working directory by full_path, which asks realpath for the whole path and walks
// its components only when that fails. host_self_path uses the same route when /proc gives no
// usable answer. host_chdir stands apart: it looks its folder up through hostio, whatever the
// letter case, and writes no path out.
bool current_dir(std::string& out) {
    std::vector<char> buf(PATH_MAX);
    for (;;) {
        if (getcwd(buf.data(), buf.size())) {
            out = buf.data();
            return true;
        }
        // Only ERANGE means the buffer was too small. The size doubles until a try with more than
        // 1 MiB has failed too.
        if (errno != ERANGE || buf.size() > (1u << 20)) return false;
        buf.resize(buf.size() * 2);
    }
}

// While a HostPathMemo lives: what each folder path resolved to.
std::map<std::string, std::string>* memo = nullptr;

constexpr int kMaxLinks = 40;   // links followed in one path, as the kernel allows

std::string parent(const std::string& p) {
    size_t slash = p.rfind('/');
    // The parent of "/usr" and of "/" is "/", so ".." can never climb above the root.
    if (slash == 0 || slash == std::string::npos) return "/";
    return p.substr(0, slash);
}

// The next component of path p from position i, which moves past it;
// false at the end.  Empty and "." components are passed over.
bool next_component(const std::string& p, size_t& i, std::string& c) {
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        c = p.substr(i, j - i);
        i = j + 1;
        if (!c.empty() && c != ".") return true;
    }
    return false;
}

std::string child(const std::string& dir, const std::string& c) { return dir == "/" ? "/" + c : dir + "/" + c; }

// realpath, keeping every folder resolved on the way in the memo: the
// BBS's directories share their parents, and each look at a component is
// a round trip on a shared tree.  p is absolute.
bool memo_real_path(const std::string& p, std::string& out, int links) {
    std::string cur = "/", c;
    for (size_t i = 0; next_component(p, i, c);) {
        if (c == "..") {
            cur = parent(cur);
            continue;
        }
        std::string next = child(cur, c);
        auto known = memo->find(next);
        if (known != memo->end()) {
            cur = known->second;
            continue;
        }
        std::vector<char> target(PATH_MAX);
        ssize_t n = readlink(next.c_str(), target.data(), target.size());
        std::string resolved = next;
        if (n < 0) {
            if (errno != EINVAL) return false;   // missing, or not a folder on the way
        } else {
            if (static_cast<size_t>(n) >= target.size() || links >= kMaxLinks) return false;
            std::string to(target.data(), static_cast<size_t>(n));
            if (to[0] != '/') to = cur + (cur == "/" ? "" : "/") + to;
            if (!memo_real_path(to, resolved, links + 1)) return false;
        }
        (*memo)[next] = resolved;
        cur = resolved;
    }
    out = cur;
    return true;
}

bool real_path(const std::string& p, std::string& out) {
    if (memo && !p.empty() && p[0] == '/') return memo_real_path(p, out, 0);
    char* r = realpath(p.c_str(), nullptr);
    if (!r) return false;
    out = r;
    free(r);
    return true;
}

bool exists(const std::string& p) {
    struct stat st;
    return host_sys.stat(p.c_str(), &st) == 0;
}

// Resolves what exists (symbolic links included, as realpath does) and
// appends the rest, with "." dropped and ".." taking away one component.
bool full_path(const std::string& in, std::string& out) {
    std::string p = in;
    if (p.empty() || p[0] != '/') {
        std::string cwd;
        if (!current_dir(cwd)) return false;
        p = p.empty() ? cwd : cwd + "/" + p;
    }
    bool trailing = p.size() > 1 && p.back() == '/';
    // All of it there (the usual case): one resolution, not one a component
    // (and without the trailing '/', which costs the C library one more);
    // a folder while a HostFolderHold lives is opened and held, and the
    // kernel's walk to it tells its real path.
    const std::string whole = trailing ? p.substr(0, p.find_last_not_of('/') + 1) : p;
    if (hostio::hold_folder(whole, out) || real_path(whole, out)) {
        if (trailing && out != "/") out += '/';
        return true;
    }
    std::string cur = "/", c;
    bool real = true;
    for (size_t i = 0; next_component(p, i, c);) {
        if (c == "..") {
            cur = parent(cur);
            real = exists(cur);
            continue;
        }
        std::string next = child(cur, c);
        std::string resolved;
        if (real && real_path(next, resolved)) {
            cur = resolved;
        } else {
            real = false;
            cur = next;
        }
    }
    if (trailing && cur != "/") cur += '/';
    out = cur;
    return true;
}

int fail(char* out, size_t outsz) {
    if (out && outsz) out[0] = '\0';
    return -1;
}

}  // namespace

HostPathMemo::HostPathMemo() {
    if (!memo) {
        memo = new std::map<std::string, std::string>;
        owner_ = true;
    }
}

HostPathMemo::~HostPathMemo() {
    if (!owner_) return;
    delete memo;
    memo = nullptr;
}

int host_fullpath(const char* path, char* out, size_t outsz) {
    // A null path counts as empty and so gives the working directory.
    std::string full;
    if (!full_path(path ? path : "", full)) return fail(out, outsz);
    return host_copy_out(full, out, outsz) ? 0 : -1;
}

int host_getcwd(char* out, size_t outsz) {
    std::string cwd;
    if (!current_dir(cwd)) return fail(out, outsz);
    return host_copy_out(cwd, out, outsz) ? 0 : -1;
}

int host_chdir(const char* path) {
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    std::string real;
    if (!hostio::resolve_existing(path, hostio::Want::Directory, true, real)) {
        errno = ENOENT;
        return -1;
    }
    return chdir(real.c_str()) == 0 ? 0 : -1;
}

namespace {

// argv[0] without a '/' was found through PATH by whoever started us.
bool search_path(const std::string& name, std::string& out) {
    const char* env = getenv("PATH");
    std::string list = env ? env : "";
    size_t i = 0;
    // With <= an empty last entry is still tried: "a:" gives "a", then "", which stands for the
    // current directory. An unset PATH gives that one entry too.
    while (i <= list.size()) {
        size_t j = list.find(':', i);
        if (j == std::string::npos) j = list.size();
        std::string dir = list.substr(i, j - i);
        i = j + 1;
        std::string cand = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st;
        if (host_sys.stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(cand.c_str(), X_OK) == 0)
            return full_path(cand, out);
    }
    return false;
}

}  // namespace

int host_self_path(const char* argv0, char* out, size_t outsz) {
    std::string self;
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    // readlink adds no terminator and cuts a long target silently, so a completely filled buffer
    // is treated as a failure.
    if (n > 0 && static_cast<size_t>(n) < buf.size()) {
        self.assign(buf.data(), static_cast<size_t>(n));
    } else {
        std::string a = argv0 ? argv0 : "";
        if (a.empty()) return fail(out, outsz);
        bool ok = a.find('/') != std::string::npos ? full_path(a, self) : search_path(a, self);
        // When the PATH search finds nothing, the bare name is taken relative to the working
        // directory, even if no such file exists there.
        if (!ok && !full_path(a, self)) return fail(out, outsz);
    }
    return host_copy_out(self, out, outsz) ? 0 : -1;
}
