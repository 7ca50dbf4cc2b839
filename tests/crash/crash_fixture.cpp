// The crash-state fixture (see crash_fixture.h): the recorder behind host_sys and
// the rebuilding of every crash state from what it recorded.
#include "tests/crash/crash_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "host/host.h"

namespace crash {
namespace {

namespace fs = std::filesystem;

struct Open {
    int ino;   // -1: a folder
    std::string path;
    bool append;
};

// The recorder's state: only one recording runs at a time.
Recording* rec = nullptr;
std::map<std::string, int> names_now;
std::map<int, Open> fds;

bool inside(const char* path, std::string& rel) {
    std::string p = path;
    if (!p.empty() && p[0] != '/') p = fs::current_path().string() + "/" + p;
    p = fs::path(p).lexically_normal().string();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::string root = rec->root;
    if (p == root) {
        rel = ".";
        return true;
    }
    if (p.compare(0, root.size() + 1, root + "/") != 0) return false;
    rel = p.substr(root.size() + 1);
    return true;
}

int new_inode() {
    rec->contents.push_back("");
    return static_cast<int>(rec->contents.size() - 1);
}

int rec_open(const char* path, int flags, mode_t mode) {
    std::string rel;
    bool in = inside(path, rel);
    int fd = host_sys_real.open(path, flags, mode);
    if (fd < 0 || !in) return fd;
    struct stat st;
    if (host_sys_real.fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        fds[fd] = Open{-1, rel, false};
        return fd;
    }
    auto known = names_now.find(rel);
    int ino;
    if (known != names_now.end()) {
        ino = known->second;
    } else {
        ino = new_inode();
        names_now[rel] = ino;
        rec->ops.push_back(Op{Op::Create, ino, rel, "", 0, ""});
    }
    fds[fd] = Open{ino, rel, (flags & O_APPEND) != 0};
    return fd;
}

ssize_t rec_write(int fd, const void* buf, size_t n) {
    auto f = fds.find(fd);
    off_t at = -1;
    if (f != fds.end()) {
        struct stat st;
        at = f->second.append ? (host_sys_real.fstat(fd, &st) == 0 ? st.st_size : -1)
                              : host_sys_real.lseek(fd, 0, SEEK_CUR);
    }
    ssize_t r = host_sys_real.write(fd, buf, n);
    if (r > 0 && f != fds.end() && f->second.ino >= 0)
        rec->ops.push_back(Op{Op::Write, f->second.ino, "", "", at,
                              std::string(static_cast<const char*>(buf), static_cast<size_t>(r))});
    return r;
}

int rec_ftruncate(int fd, off_t len) {
    int r = host_sys_real.ftruncate(fd, len);
    auto f = fds.find(fd);
    if (r == 0 && f != fds.end() && f->second.ino >= 0)
        rec->ops.push_back(Op{Op::Truncate, f->second.ino, "", "", len, ""});
    return r;
}

int rec_fsync(int fd) {
    int r = host_sys_real.fsync(fd);
    auto f = fds.find(fd);
    if (r == 0 && f != fds.end()) {
        if (f->second.ino >= 0)
            rec->ops.push_back(Op{Op::Sync, f->second.ino, "", "", 0, ""});
        else
            rec->ops.push_back(Op{Op::SyncDir, -1, f->second.path, "", 0, ""});
    }
    return r;
}

int rec_rename(const char* from, const char* to) {
    int r = host_sys_real.rename(from, to);
    std::string a, b;
    if (r == 0 && inside(from, a) && inside(to, b)) {
        int ino = names_now[a];
        names_now.erase(a);
        names_now[b] = ino;
        rec->ops.push_back(Op{Op::Rename, ino, a, b, 0, ""});
    }
    return r;
}

int rec_unlink(const char* path) {
    int r = host_sys_real.unlink(path);
    std::string rel;
    if (r == 0 && inside(path, rel)) {
        names_now.erase(rel);
        rec->ops.push_back(Op{Op::Unlink, -1, rel, "", 0, ""});
    }
    return r;
}

int rec_close(int fd) {
    fds.erase(fd);
    return host_sys_real.close(fd);
}

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string dir_of(const std::string& rel) {
    size_t slash = rel.rfind('/');
    return slash == std::string::npos ? "." : rel.substr(0, slash);
}

// What one crash may have left of a prefix of the operations.
struct Liberty {
    int lose_ino = -1;     // this file's changes since its sync ...
    bool keep_size = false;  // ... lost (false) or lost but for their sizes
    int skip_rename = -1;  // this rename not on disk
    int cut_rename = -1;   // this rename cut in two
};

void put(std::string& s, off_t at, const std::string& data) {
    size_t end = static_cast<size_t>(at) + data.size();
    if (s.size() < end) s.resize(end, '\0');
    s.replace(static_cast<size_t>(at), data.size(), data);
}

// The old bytes stay where there were some; bytes past the old end are
// NUL: the file's size reached the disk, its data did not.
void put_size_only(std::string& s, off_t at, const std::string& data) {
    size_t end = static_cast<size_t>(at) + data.size();
    if (s.size() < end) s.resize(end, '\0');
}

State rebuild(const Recording& r, size_t prefix, const Liberty& l) {
    std::map<std::string, int> names = r.names;
    std::vector<std::string> now = r.contents, synced = r.contents;
    std::vector<std::vector<const Op*>> since(r.contents.size());
    for (size_t i = 0; i < prefix; i++) {
        const Op& op = r.ops[i];
        switch (op.kind) {
        case Op::Create:
            names[op.path] = op.ino;
            now[op.ino].clear();
            synced[op.ino].clear();
            break;
        case Op::Write:
            put(now[op.ino], op.offset, op.data);
            since[op.ino].push_back(&op);
            break;
        case Op::Truncate:
            now[op.ino].resize(static_cast<size_t>(op.offset), '\0');
            since[op.ino].push_back(&op);
            break;
        case Op::Sync:
            synced[op.ino] = now[op.ino];
            since[op.ino].clear();
            break;
        case Op::SyncDir: break;
        case Op::Rename:
            if (static_cast<int>(i) == l.skip_rename) break;
            if (static_cast<int>(i) == l.cut_rename) {
                names.erase(op.to);
                break;
            }
            names.erase(op.path);
            names[op.to] = op.ino;
            break;
        case Op::Unlink: names.erase(op.path); break;
        }
    }
    if (l.lose_ino >= 0) {
        std::string s = synced[l.lose_ino];
        if (l.keep_size) {
            for (const Op* op : since[l.lose_ino]) {
                if (op->kind == Op::Write) put_size_only(s, op->offset, op->data);
                else s.resize(static_cast<size_t>(op->offset), '\0');
            }
        }
        now[l.lose_ino] = s;
    }
    State st;
    for (auto& [path, ino] : names) st[path] = now[ino];
    return st;
}

}  // namespace

Recording record(const std::string& root, const std::function<void()>& work) {
    Recording r;
    r.root = fs::path(root).lexically_normal().string();
    while (r.root.size() > 1 && r.root.back() == '/') r.root.pop_back();
    for (const auto& e : fs::recursive_directory_iterator(r.root)) {
        if (!e.is_regular_file()) continue;
        r.names[fs::relative(e.path(), r.root).string()] = static_cast<int>(r.contents.size());
        r.contents.push_back(read_whole(e.path().string()));
    }
    rec = &r;
    names_now = r.names;
    fds.clear();
    // Files the work already has open (NODE.DAB, say) are its files too.
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        fs::path target = fs::read_symlink(e.path(), ec);
        std::string relpath;
        if (ec || !inside(target.c_str(), relpath)) continue;
        auto known = names_now.find(relpath);
        if (known != names_now.end()) fds[std::stoi(e.path().filename().string())] = Open{known->second, relpath, false};
    }
    HostSys saved = host_sys;
    host_sys.open = rec_open;
    host_sys.write = rec_write;
    host_sys.ftruncate = rec_ftruncate;
    host_sys.fsync = rec_fsync;
    host_sys.rename = rec_rename;
    host_sys.unlink = rec_unlink;
    host_sys.close = rec_close;
    work();
    host_sys = saved;
    rec = nullptr;
    return r;
}

Recording without_syncs(const Recording& r, const std::vector<std::string>& suffixes) {
    Recording out = r;
    out.ops.clear();
    std::map<int, std::string> path_of;
    for (auto& [path, ino] : r.names) path_of[ino] = path;
    for (const Op& op : r.ops) {
        if (op.kind == Op::Create || op.kind == Op::Rename) path_of[op.ino] = op.kind == Op::Rename ? op.to : op.path;
        bool drop = false;
        if (op.kind == Op::Sync)
            for (const std::string& s : suffixes) {
                const std::string& p = path_of[op.ino];
                drop = drop || (p.size() >= s.size() && p.compare(p.size() - s.size(), s.size(), s) == 0);
            }
        if (!drop) out.ops.push_back(op);
    }
    return out;
}

std::vector<Named> crash_states(const Recording& r) {
    std::vector<Named> out;
    std::set<State> seen;
    auto add = [&](const std::string& what, const State& s) {
        if (seen.insert(s).second) out.push_back(Named{what, s});
    };
    for (size_t k = 0; k <= r.ops.size(); k++) {
        const std::string at = "after " + std::to_string(k) + " of " + std::to_string(r.ops.size()) + " operations";
        add(at, rebuild(r, k, Liberty{}));
        std::set<int> dirty;
        for (size_t i = 0; i < k; i++) {
            const Op& op = r.ops[i];
            if (op.kind == Op::Write || op.kind == Op::Truncate) dirty.insert(op.ino);
            if (op.kind == Op::Sync) dirty.erase(op.ino);
        }
        for (int ino : dirty) {
            add(at + ", a file's unsynced changes lost", rebuild(r, k, Liberty{ino, false, -1, -1}));
            add(at + ", a file's size without its bytes", rebuild(r, k, Liberty{ino, true, -1, -1}));
        }
        for (size_t i = 0; i < k; i++) {
            const Op& op = r.ops[i];
            if (op.kind != Op::Rename) continue;
            bool dir_synced = false;
            for (size_t j = i + 1; j < k; j++)
                dir_synced = dir_synced || (r.ops[j].kind == Op::SyncDir && r.ops[j].path == dir_of(op.to));
            if (!dir_synced) add(at + ", a rename not on disk", rebuild(r, k, Liberty{-1, false, static_cast<int>(i), -1}));
            add(at + ", a rename cut in two", rebuild(r, k, Liberty{-1, false, -1, static_cast<int>(i)}));
        }
    }
    return out;
}

void lay_out(const State& s, const std::string& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (auto& [path, bytes] : s) {
        fs::path p = fs::path(dir) / path;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
}

}  // namespace crash
