// The fault tests' tools (see fault_fixture.h).
#include "tests/faults/fault_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

// ---------------------------------------------------------------- limits

FileSizeLimit::FileSizeLimit(long bytes) {
    saved_handler_ = signal(SIGXFSZ, SIG_IGN);   // inherited through exec
    getrlimit(RLIMIT_FSIZE, &saved_);
    struct rlimit lim = saved_;
    lim.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &lim);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, saved_handler_);
}

bool private_mounts() {
    static int state = -1;
    if (state < 0) {
        // Mounts made from here on stay inside this process and its children.
        state = unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }
    return state == 1;
}

namespace {

long page_size() { return sysconf(_SC_PAGESIZE); }

long bytes_below(const fs::path& dir) {
    long total = 0;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) total += static_cast<long>(e.file_size());
    return total;
}

// Writes until the file system is full; the file's length.
long fill(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    std::vector<char> block(64 * 1024, 'f');
    long total = 0;
    for (;;) {
        ssize_t n = write(fd, block.data(), block.size());
        if (n <= 0) break;
        total += n;
    }
    close(fd);
    return total;
}

}  // namespace

FullDisk::FullDisk(const std::string& dir, long free_bytes) : dir_(dir) {
    if (!private_mounts()) return;
    char tmpl[] = "/tmp/pelv-full-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    mount_ = tmpl;
    long page = page_size();
    long size = (bytes_below(dir) / page + 1) * page + 64 * page + free_bytes;
    std::string opts = "size=" + std::to_string(size);
    if (mount("tmpfs", mount_.c_str(), "tmpfs", 0, opts.c_str()) != 0) return;
    std::error_code ec;
    fs::copy(dir, mount_ + "/d", fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) return;
    // The filler lives beside the folder on the same file system, out of
    // the folder's sight.
    std::string filler = mount_ + "/fill";
    long filled = fill(filler);
    if (filled < 0) return;
    long pages_free = (free_bytes + page - 1) / page;
    if (pages_free > 0 && truncate(filler.c_str(), std::max(0L, filled - pages_free * page)) != 0) return;
    ok_ = mount((mount_ + "/d").c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

FullDisk::~FullDisk() {
    if (ok_) umount2(dir_.c_str(), MNT_DETACH);
    if (!mount_.empty()) {
        umount2(mount_.c_str(), MNT_DETACH);
        rmdir(mount_.c_str());
    }
}

ReadOnlyDir::ReadOnlyDir(const std::string& dir) : dir_(dir) {
    if (!private_mounts()) return;
    if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
    if (mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        umount2(dir.c_str(), MNT_DETACH);
        return;
    }
    ok_ = true;
}

ReadOnlyDir::~ReadOnlyDir() {
    if (ok_) umount2(dir_.c_str(), MNT_DETACH);
}

// ---------------------------------------------------------------- holders

std::unique_ptr<Holder> Holder::whole_file(const std::string& path, int access, HostShare share) {
    std::unique_ptr<Holder> h(new Holder);
    h->start([&] { return host_open(path.c_str(), access, share) >= 0; });
    return h;
}

std::unique_ptr<Holder> Holder::node_record(const std::string& node_dab, int node) {
    std::unique_ptr<Holder> h(new Holder);
    h->start([&] {
        int f = host_open(node_dab.c_str(), HOST_RDWR, HOST_DENY_NONE);
        return f >= 0 && host_lock(f, (node - 1) * 15L, 15) == 0;
    });
    return h;
}

void Holder::start(const std::function<bool()>& take) {
    int ready[2], release[2];
    if (pipe(ready) != 0) return;
    if (pipe(release) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        close(release[1]);
        char c = take() ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        // Holds until the test closes its end; what it holds goes with it.
        while (read(release[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char c = 'n';
    held_ = pid_ > 0 && read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
}

Holder::~Holder() {
    if (release_ >= 0) close(release_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

// ---------------------------------------------------------------- victims

namespace {

// This process's children, as the kernel lists them.
std::vector<pid_t> own_children() {
    std::vector<pid_t> kids;
    std::error_code ec;
    for (fs::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec)) {
        FILE* f = std::fopen((it->path() / "children").c_str(), "r");
        if (!f) continue;
        long pid;
        while (std::fscanf(f, "%ld", &pid) == 1) kids.push_back(static_cast<pid_t>(pid));
        std::fclose(f);
    }
    std::sort(kids.begin(), kids.end());
    return kids;
}

// The processes a killed program left behind become this process's
// children (not init's), so that they can be waited for.
void adopt_orphans() {
    static const bool done = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    if (!done) throw std::runtime_error("victim: cannot become a child subreaper");
}

// What a killed program started is given this long to end on its own (a
// compiler takes milliseconds); then it is killed too.
constexpr int kLeftBehindMs = 10000;

// Waits for `pid`, a child, to end; kills it after `limit_ms`.
void wait_child(pid_t pid, int limit_ms) {
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        struct pollfd p = {pidfd, POLLIN, 0};
        int r;
        while ((r = poll(&p, 1, limit_ms)) < 0 && errno == EINTR) {
        }
        close(pidfd);
        if (r == 0) kill(pid, SIGKILL);
    }
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

Victim::Victim(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
               const std::vector<std::pair<std::string, std::string>>& env) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("victim: pipe");
    for (int fd : {in[1], out[0], err[0]}) fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::vector<std::string> argv_s = {program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    adopt_orphans();
    children_before_ = own_children();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("victim: fork");
    if (pid_ == 0) {
        signal(SIGPIPE, SIG_DFL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        for (auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    signal(SIGPIPE, SIG_IGN);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
}

Victim::~Victim() {
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        wait_left_behind();
    }
    for (int fd : {in_, out_, err_})
        if (fd >= 0) close(fd);
}

bool Victim::pump(int wait_ms) {
    struct pollfd fds[2];
    int n = 0;
    if (out_ >= 0) fds[n++] = {out_, POLLIN, 0};
    if (err_ >= 0) fds[n++] = {err_, POLLIN, 0};
    if (n == 0) return false;
    if (poll(fds, static_cast<nfds_t>(n), wait_ms) <= 0) return true;
    char buf[4096];
    for (int i = 0; i < n; i++) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        int& fd = fds[i].fd == out_ ? out_ : err_;
        ssize_t got = read(fd, buf, sizeof buf);
        if (got > 0) {
            seen_.append(buf, static_cast<size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            close(fd);
            fd = -1;
        }
    }
    return out_ >= 0 || err_ >= 0;
}

bool Victim::wait_for(const std::string& text, int timeout_ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        size_t at = seen_.find(text, mark_);
        if (at != std::string::npos) {
            mark_ = at + text.size();
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !pump(static_cast<int>(left.count())))
            return seen_.find(text, mark_) != std::string::npos;
    }
}

void Victim::type(const std::string& keys) {
    size_t done = 0;
    while (in_ >= 0 && done < keys.size()) {
        ssize_t w = write(in_, keys.data() + done, keys.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
}

void Victim::wait_left_behind() {
    // The program's children that outlived it are this process's now (they
    // were so before waitpid returned its end).
    for (pid_t kid : own_children())
        if (!std::binary_search(children_before_.begin(), children_before_.end(), kid)) wait_child(kid, kLeftBehindMs);
}

bool Victim::kill_after(long delay_us) {
    if (delay_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
    int status = 0;
    bool ended = waitpid(pid_, &status, WNOHANG) == pid_;
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    reaped_ = true;
    wait_left_behind();
    // An end by the kill that raced with the program's own exit counts as
    // the kill's: only a clean exit status says it finished.
    return ended && WIFEXITED(status);
}

int sweep_kills(const std::function<bool(long)>& one, long step_us, int max_runs) {
    long delay = 0;
    for (int run = 1; run <= max_runs; run++) {
        if (one(delay)) return run;
        delay = delay == 0 ? step_us : delay + std::max(step_us, delay / 4);
    }
    return 0;
}

// ---------------------------------------------------------------- folders

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> visible(const std::vector<std::string>& names) {
    std::vector<std::string> v;
    for (auto& n : names)
        if (n.empty() || n[0] != '.') v.push_back(n);
    return v;
}

// ---------------------------------------------------------------- the tree

const char fault_config[] = "InternetOption SUUCP\r\nTimeZone TZ=UTC0\r\n";

bbsfix::TreeOptions fault_tree_options() {
    bbsfix::TreeOptions o;
    o.bin_dir = PELV_BIN_DIR;
    o.nodes = 4;
    o.node = 1;
    bbsfix::seat_caller(o, 12);
    o.caller.terminal = bbsfix::Terminal::Plain;
    return o;
}

std::string book_file(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& owner) {
    std::string s = owner + "\r\n";
    for (auto& [address, note] : entries) s += address + "\r\n" + note + "\r\n";
    return s;
}

std::vector<std::pair<std::string, std::string>> many_entries(int n) {
    std::vector<std::pair<std::string, std::string>> v;
    for (int i = 0; i < n; i++) {
        char address[40], note[40];
        std::snprintf(address, sizeof address, "caller%06d@node.example", i);
        std::snprintf(note, sizeof note, "note %d", i);
        v.emplace_back(address, note);
    }
    return v;
}

void install_compiler_script(const bbsfix::BbsTree& tree, const std::string& body) {
    std::string path = tree.baja_path();
    std::error_code ec;
    fs::remove(path, ec);
    bbsfix::BbsTree::write_file(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}
