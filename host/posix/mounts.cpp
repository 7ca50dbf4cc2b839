// How a folder's network file system is mounted, for the sysop's tool:
// the mount table, a GlusterFS client's command line and log (Linux
// /proc), and the settings of a tree shared by several machines that a
// mount lacks.  Nothing here changes anything.
#include "host/posix/mounts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "common/bounded.h"
#include "host/host.h"
#include "host/posix/fileio.h"

namespace hostmounts {
namespace {

// Mount points in the mount table write blank, tab, newline and backslash
// as \ooo.
std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        // Three octal digits must follow the backslash, otherwise it is copied as it stands. In
        // /mnt/my\040disk the digits 040 give 32, a blank, and i moves past them.
        if (s[i] == '\\' && i + 3 < s.size() && s.find_first_not_of("01234567", i + 1) >= i + 4) {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The path must continue at a component border: /mnt/bbs holds /mnt/bbs and /mnt/bbs/data, but not
// /mnt/bbs2. The root is handled apart because its own slash is already that border.
bool holds(const std::string& point, const std::string& path) {
    if (point == "/") return !path.empty() && path[0] == '/';
    return path.compare(0, point.size(), point) == 0 && (path.size() == point.size() || path[point.size()] == '/');
}

// Compares whole entries between commas, so noac is not found in noacl, and actimeo=0 does not
// match actimeo=60.
bool has_option(const std::string& options, const std::string& want) {
    std::stringstream in(options);
    std::string o;
    while (std::getline(in, o, ','))
        if (o == want) return true;
    return false;
}

// The value may be joined to the name with = or stand as the next argument; both spellings count.
bool has_arg(const std::vector<std::string>& args, const std::string& name, const std::string& value) {
    for (size_t i = 0; i < args.size(); i++) {
        if (args[i] == name + "=" + value) return true;
        if (args[i] == name && i + 1 < args.size() && args[i + 1] == value) return true;
    }
    return false;
}

struct Needed {
    const char* option;   // as it must appear
    const char* or_else;  // another form that serves too, or nullptr
    const char* told;     // what the sysop is told to set
};

const Needed kNfs[] = {
    {"noac", "actimeo=0", "noac (or actimeo=0)"},
    {"lookupcache=none", "lookupcache=positive", "lookupcache=none"},
};
const Needed kSmb[] = {
    {"cache=none", nullptr, "cache=none"},
    {"actimeo=0", nullptr, "actimeo=0"},
};
// Options that turn off what the door relies on.
const Needed kNfsNever[] = {
    {"nolock", nullptr, "locks forwarded (no nolock)"},
    {"local_lock=posix", "local_lock=all", "local_lock=none"},
    {"local_lock=flock", nullptr, "local_lock=none"},   // share modes are flock locks
};
const Needed kSmbNever[] = {
    {"nobrl", nullptr, "byte-range locks forwarded (no nobrl)"},
};

// A log is read from its end this much at a time; a graph is far shorter
// than what is carried over from one chunk to the next.
constexpr off_t kLogChunk = 1 << 20;
constexpr size_t kGraphCarry = 256 * 1024;

// Each entry needs its leading -- and an =: gluster_missing splits at the = for the search and
// drops the first two characters for the report.
const char* const kGlusterArgs[] = {"--direct-io-mode=enable", "--attribute-timeout=0", "--entry-timeout=0",
                                    "--negative-timeout=0"};

// Client-side caches of a GlusterFS volume and the volume option that
// turns each off.
struct Cache {
    const char* translator;
    const char* option;
};
// The option cannot be derived from the translator's name: md-cache is switched by
// performance.stat-prefetch.
const Cache kGlusterCaches[] = {
    {"performance/write-behind", "performance.write-behind"},
    {"performance/quick-read", "performance.quick-read"},
    {"performance/open-behind", "performance.open-behind"},
    {"performance/md-cache", "performance.stat-prefetch"},
    {"performance/read-ahead", "performance.read-ahead"},
    {"performance/io-cache", "performance.io-cache"},
    {"performance/readdir-ahead", "performance.readdir-ahead"},
    {"performance/nl-cache", "performance.nl-cache"},
};

bool is_nfs(const Mount& m) { return m.type == "nfs" || m.type == "nfs4"; }
bool is_smb(const Mount& m) { return m.type == "cifs" || m.type == "smb3" || m.type == "smbfs"; }
bool is_gluster(const Mount& m) { return m.type == "fuse.glusterfs"; }

template <size_t N>
void need_all(const Needed (&table)[N], const std::string& options, std::vector<std::string>& missing) {
    for (const Needed& n : table)
        if (!has_option(options, n.option) && !(n.or_else && has_option(options, n.or_else)))
            missing.push_back(n.told);
}

// The reverse of need_all: a row is reported when either form is present. The text names the
// wanted state, so local_lock=posix puts local_lock=none on the list.
template <size_t N>
void need_none(const Needed (&table)[N], const std::string& options, std::vector<std::string>& missing) {
    for (const Needed& n : table)
        if (has_option(options, n.option) || (n.or_else && has_option(options, n.or_else)))
            missing.push_back(n.told);
}

// The translators of the last "Final graph" a GlusterFS client logged
// (one is logged at every mount and graph change).
std::string last_graph(const std::string& log) {
    size_t at = log.rfind("Final graph:");
    if (at == std::string::npos) return "";
    // The graph stands between two +--- rules. The search for the closing one starts at the end of
    // the opening rule's line, so the opening rule cannot match twice. Without a closing rule the
    // text runs to the end of the log.
    size_t open = log.find("+---", at);
    size_t close = open == std::string::npos ? std::string::npos : log.find("+---", log.find('\n', open));
    return log.substr(at, close == std::string::npos ? std::string::npos : close - at);
}

void gluster_missing(const std::vector<std::string>& args, const std::string& log,
                     std::vector<std::string>& missing) {
    for (const char* a : kGlusterArgs) {
        std::string arg = a;
        size_t eq = arg.find('=');
        if (!has_arg(args, arg.substr(0, eq), arg.substr(eq + 1))) missing.push_back(arg.substr(2));
    }
    std::string graph = last_graph(log);
    if (graph.empty()) missing.push_back(kNoGraph);
    for (const Cache& c : kGlusterCaches)
        if (graph.find(std::string("type ") + c.translator + "\n") != std::string::npos)
            missing.push_back(std::string("volume option ") + c.option + " off");
}

// The newest "Final graph" in one log file, read from its end in bounded
// chunks however large the file has grown.  Each chunk is searched with
// the start of the one after it, so a graph cut by a chunk's end is found
// whole.
std::string graph_in_file(const std::string& path) {
    hostio::Fd fd(hostio::open_retry(path.c_str(), O_RDONLY | O_CLOEXEC, 0));
    if (!fd.valid()) return "";
    off_t at = lseek(fd.get(), 0, SEEK_END);
    std::string after;   // the first kGraphCarry bytes after the chunk
    while (at > 0) {
        off_t start = at > kLogChunk ? at - kLogChunk : 0;
        std::string text(static_cast<size_t>(at - start), '\0');
        if (lseek(fd.get(), start, SEEK_SET) != start) return "";
        long n = hostio::read_full(fd.get(), &text[0], text.size());
        if (n != static_cast<long>(text.size())) return "";
        text += after;
        std::string graph = last_graph(text);
        if (!graph.empty()) return graph;
        after = text.substr(0, kGraphCarry);
        at = start;
    }
    return "";
}

bool is_compressed(const std::string& name) {
    for (const char* end : {".gz", ".xz", ".bz2", ".zst", ".lz4", ".Z"}) {
        size_t n = strlen(end);
        if (name.size() > n && name.compare(name.size() - n, n, end) == 0) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> rotated_logs(const std::string& log) {
    size_t slash = log.rfind('/');
    std::string dir = slash == std::string::npos ? "." : log.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? log : log.substr(slash + 1);
    std::vector<std::pair<long long, std::string>> found;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() <= base.size() + 1 || name.compare(0, base.size(), base) != 0) continue;
            char sep = name[base.size()];
            if ((sep != '.' && sep != '-') || is_compressed(name)) continue;
            std::string path = (slash == std::string::npos ? "" : dir) + name;
            struct stat st;
            if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                found.push_back({static_cast<long long>(st.st_mtime), path});
        }
        closedir(d);
    }
    // Newest first; of files as new, the lower number (log.1 before log.2).
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::string> paths;
    for (const auto& f : found) paths.push_back(f.second);
    return paths;
}

std::string newest_graph(const std::string& log) {
    std::string graph = graph_in_file(log);
    if (!graph.empty()) return graph;
    for (const std::string& older : rotated_logs(log)) {
        graph = graph_in_file(older);
        if (!graph.empty()) return graph;
    }
    return "";
}

// Expects an absolute path with links resolved, since it is compared with the mount points as
// text. When nothing matches, out stays as it was.
bool mount_of(const std::string& mountinfo, const std::string& path, Mount& out) {
    std::stringstream lines(mountinfo);
    std::string line;
    bool found = false;
    while (std::getline(lines, line)) {
        std::stringstream f(line);
        std::string id, parent, dev, root, point, opts, field;
        if (!(f >> id >> parent >> dev >> root >> point >> opts)) continue;
        // A varying number of optional fields comes before the lone dash. A line that ends without
        // the dash leaves something else in field and is skipped below.
        while (f >> field && field != "-") {
        }
        std::string type, source, super;
        if (field != "-" || !(f >> type >> source)) continue;
        f >> super;
        point = unescape(point);
        // The longest mount point wins: for /bbs/data/x, /bbs/data beats /bbs and /. At equal
        // length the later line replaces the earlier one, as a mount laid over another hides it.
        if (!holds(point, path) || (found && point.size() < out.point.size())) continue;
        // Both option lists are joined because a setting may stand among the per-mount options or
        // the file system's own.
        out = Mount{point, type, opts + "," + super};
        found = true;
    }
    return found;
}

bool knows_settings(const Mount& m) { return is_nfs(m) || is_smb(m) || is_gluster(m); }

// An unknown type gives an empty list, just like a mount with nothing missing, so knows_settings
// has to be asked first. The client's arguments and log matter for GlusterFS only.
std::vector<std::string> missing_settings(const Mount& m, const std::vector<std::string>& client_args,
                                          const std::string& client_log) {
    std::vector<std::string> missing;
    if (is_nfs(m)) {
        need_all(kNfs, m.options, missing);
        need_none(kNfsNever, m.options, missing);
    } else if (is_smb(m)) {
        need_all(kSmb, m.options, missing);
        need_none(kSmbNever, m.options, missing);
    } else if (is_gluster(m)) {
        gluster_missing(client_args, client_log, missing);
    }
    return missing;
}

}  // namespace hostmounts

namespace {

// At most the first `limit` bytes of a file.
std::string read_text(const std::string& path, long limit) {
    hostio::Fd fd(hostio::open_retry(path.c_str(), O_RDONLY | O_CLOEXEC, 0));
    if (!fd.valid()) return "";
    std::string text(static_cast<size_t>(limit), '\0');
    long n = hostio::read_full(fd.get(), &text[0], text.size());
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

std::string link_of(const std::string& path) {
    char buf[256];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    // readlink adds no terminating NUL, so its count sets the length.
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

std::vector<std::string> args_of(const std::string& pid) {
    std::string raw = read_text("/proc/" + pid + "/cmdline", 65536);
    std::vector<std::string> args;
    std::string one;
    for (char c : raw) {
        if (c) {
            one += c;
        } else {
            args.push_back(one);
            one.clear();
        }
    }
    return args;
}

// The GlusterFS client serving the mount point in this program's own mount
// namespace (other namespaces may mount the same path).
bool gluster_client(const std::string& point, std::vector<std::string>& args) {
    std::string own = link_of("/proc/self/ns/mnt");
    DIR* d = opendir("/proc");
    if (!d) return false;
    bool found = false;
    while (struct dirent* e = readdir(d)) {
        std::string pid = e->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::vector<std::string> a = args_of(pid);
        // The size test comes first because kernel threads and processes that ended during the
        // scan yield no arguments. The program name is compared without its folder, and the mount
        // point must be the last argument.
        if (a.size() < 2 || hostio::base_of(a[0]) != "glusterfs" || a.back() != point) continue;
        if (link_of("/proc/" + pid + "/ns/mnt") != own) continue;
        args = a;
        found = true;
        break;
    }
    closedir(d);
    return found;
}

std::string gluster_log(const std::vector<std::string>& args, const std::string& point) {
    for (size_t i = 0; i < args.size(); i++) {
        // 11 is the length of "--log-file=". The first log option found decides.
        if (args[i].compare(0, 11, "--log-file=") == 0) return args[i].substr(11);
        if ((args[i] == "-l" || args[i] == "--log-file") && i + 1 < args.size()) return args[i + 1];
    }
    // Without a log option the name follows from the mount point: /mnt/bbs gives
    // /var/log/glusterfs/mnt-bbs.log.
    std::string name = point.substr(1);
    for (char& c : name)
        if (c == '/') c = '-';
    return "/var/log/glusterfs/" + name + ".log";
}

}  // namespace

bool host_fs_settings(const char* path, char* type, size_t tsize, char* missing, size_t msize) {
    copy_bounded(type, tsize, "");
    copy_bounded(missing, msize, "");
    std::string real;
    if (!path || !hostio::resolve_existing(path, hostio::Want::Any, true, real)) return 0;
    if (char* rp = realpath(real.c_str(), nullptr)) {
        real = rp;
        free(rp);
    }
    hostmounts::Mount m;
    if (!hostmounts::mount_of(read_text("/proc/self/mountinfo", 1 << 20), real, m)) return 0;
    copy_bounded(type, tsize, m.type.c_str());
    if (!hostmounts::knows_settings(m)) return 0;
    std::vector<std::string> args;
    std::string log;
    if (m.type == "fuse.glusterfs") {
        if (!gluster_client(m.point, args)) return 0;
        log = hostmounts::newest_graph(gluster_log(args, m.point));
    }
    std::vector<std::string> lacks = hostmounts::missing_settings(m, args, log);
    // Without the volume's options nothing more can be said of a client
    // whose own settings are right.
    if (lacks.size() == 1 && lacks[0] == hostmounts::kNoGraph) return 0;
    std::string list;
    for (const std::string& s : lacks) list += (list.empty() ? "" : ", ") + s;
    copy_bounded(missing, msize, list.c_str());
    return 1;
}
