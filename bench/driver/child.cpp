// Child processes for the bench (see child.h).  The bench is a harness, not
// door code, so it calls the system directly.
#include "bench/driver/child.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Forks a program into its own process group with pipes on its standard streams, then feeds it,
// reads it and reaps it. start comes first and fills the descriptors; send and the read calls work
// on them while the child runs; wait collects the status and the remaining output. All time limits
// are turned into a deadline on the monotonic clock, so a retried or repeated poll gets only the
// time that is left. Once reaped_ is set, the process number is no longer used for signals or for
// /proc.
extern char** environ;

int64_t now_ns() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void sleep_us(long us) {
    struct timespec ts = {us / 1000000, (us % 1000000) * 1000};
    // nanosleep writes the remaining time back into ts, so an interrupted sleep resumes instead of
    // starting over.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

namespace {

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// The bench's environment with the child's own variables put over it.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& set) {
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        const char* eq = strchr(*e, '=');
        std::string name = eq ? std::string(*e, static_cast<size_t>(eq - *e)) : std::string(*e);
        // Names that the child sets itself are left out here, so each of them appears once in the
        // result.
        if (!set.count(name)) env.emplace_back(*e);
    }
    for (const auto& [name, value] : set) env.push_back(name + "=" + value);
    return env;
}

// The pointers borrow the strings' own storage: the vector passed in must outlive them and stay
// unchanged. The closing null is what execve needs to find the end.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

bool write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

int ms_left(int64_t deadline) {
    int64_t left = (deadline - now_ns()) / 1000000;
    // Clamped to 0 because poll takes a negative time as "wait for ever". Fractions are dropped:
    // 1.9 ms left gives 1.
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

Child::~Child() {
    // After reaping, the number may belong to another process, so only an unreaped child is
    // killed. The minus sign addresses its whole group.
    if (pid_ > 0 && !reaped_) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close_fd(in_fd_);
    close_fd(err_fd_);
    close_fd(pidfd_);
    close_fd(report_fd_);
}

bool Child::start(const ChildSpec& spec, std::string& error) {
    int in[2], err[2], rep[2] = {-1, -1};
    if (spec.argv.empty()) {
        error = "nothing to run";
        return false;
    }
    // Close-on-exec keeps the original descriptors out of the new program. If it held the write
    // end of its own input, it would never see that input end.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || (spec.report && pipe2(rep, O_CLOEXEC) != 0)) {
        error = std::string("pipe: ") + strerror(errno);
        return false;
    }
    // Room for every byte of a visit, so the bench can collect it after
    // the end instead of waking at each byte the door writes.
    fcntl(err[0], F_SETPIPE_SZ, 1 << 20);
    // Nothing reads this pipe yet, so the input must fit in it or the write blocks.
    if (!spec.input.empty() && !write_all(in[1], spec.input.data(), spec.input.size())) {
        error = "cannot pre-load the input";
        return false;
    }
    // Built before the fork, so that the child only has to make system calls before execve.
    std::vector<std::string> env = child_environment(spec.env);
    std::vector<std::string> args = spec.argv;
    std::vector<char*> envp = pointers(env), argv = pointers(args);
    int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);

    pid_ = fork();
    if (pid_ < 0) {
        error = std::string("fork: ") + strerror(errno);
        return false;
    }
    if (pid_ == 0) {
        // A group of its own, so that a time-out ends whatever it started.
        setpgid(0, 0);
        // dup2 clears close-on-exec on the copy, so these descriptors survive execve.
        dup2(in[0], 0);
        dup2(devnull, 1);
        dup2(err[1], 2);
        if (spec.report) dup2(rep[1], 3);   // last: the pipes may hold 3
        if (!spec.cwd.empty() && chdir(spec.cwd.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        // A failure after the fork can't reach start's result: start still returns true, and wait
        // reports code 126 for the folder or 127 for the program.
        _exit(127);
    }
    close(devnull);
    close(in[0]);
    // While this copy of the write end stayed open, reading the child's output would never reach
    // its end.
    close(err[1]);
    if (spec.report) {
        close(rep[1]);
        report_fd_ = rep[0];
    }
    err_fd_ = err[0];
    in_fd_ = in[1];
    if (!spec.keep_input_open) close_fd(in_fd_);
#ifdef SYS_pidfd_open
    // On failure this stays negative, and wait falls back to looking at intervals.
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
#endif
    return true;
}

bool Child::send(const std::string& bytes) {
    return in_fd_ >= 0 && write_all(in_fd_, bytes.data(), bytes.size());
}

void Child::close_input() { close_fd(in_fd_); }

long Child::read_some(std::string& out, int timeout_ms) {
    if (err_fd_ < 0) return -1;
    struct pollfd p = {err_fd_, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR);
    // A hang-up also makes poll return above 0; read then takes what is still buffered, and gives
    // 0, turned into -1, once the pipe is empty.
    if (r == 0) return 0;
    char buf[65536];
    ssize_t n;
    do {
        n = read(err_fd_, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return -1;
    out.append(buf, static_cast<size_t>(n));
    return n;
}

bool Child::read_until_tail(std::string& out, const std::string& tail, int timeout_ms) {
    int64_t deadline = now_ns() + static_cast<int64_t>(timeout_ms) * 1000000;
    for (;;) {
        // Tested before the clock, so a tail already in out succeeds even with no time left. Only
        // the very end counts: bytes that arrive behind the tail in the same read hide it.
        if (out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0)
            return true;
        if (now_ns() >= deadline) return false;
        if (read_some(out, ms_left(deadline)) < 0) return false;
    }
}

void Child::read_until_quiet(std::string& out, int quiet_ms, int timeout_ms) {
    int64_t deadline = now_ns() + static_cast<int64_t>(timeout_ms) * 1000000;
    while (now_ns() < deadline) {
        // Each read starts a new quiet period, cut to the time left: with quiet_ms 50 and 20 ms to
        // go it waits 20.
        int wait = quiet_ms < ms_left(deadline) ? quiet_ms : ms_left(deadline);
        if (read_some(out, wait) <= 0) return;
    }
}

void Child::drain(std::string* out, int timeout_ms) {
    std::string sink;
    int64_t deadline = now_ns() + static_cast<int64_t>(timeout_ms) * 1000000;
    // Without a receiver the bytes go to sink, so the pipe is emptied either way.
    while (now_ns() < deadline && read_some(out ? *out : sink, ms_left(deadline)) > 0) {
    }
}

ChildExit Child::wait(int timeout_ms, std::string* out) {
    ChildExit ex;
    // A child never started or already reaped gives the defaults: not ok, code -1.
    if (pid_ <= 0 || reaped_) return ex;
    int64_t deadline = now_ns() + static_cast<int64_t>(timeout_ms) * 1000000;
    int status = 0;
    pid_t got = 0;
    if (pidfd_ >= 0) {
        // Only the end of the process is waited for: the output stays in
        // the pipe until then.
        struct pollfd p = {pidfd_, POLLIN, 0};
        int r;
        do {
            r = poll(&p, 1, ms_left(deadline));
        } while (r < 0 && errno == EINTR);
        if (r == 0) {
            ex.timed_out = true;
            kill(-pid_, SIGKILL);
        }
        // This wait has no limit of its own: the child has either ended or just been sent SIGKILL.
        do {
            got = waitpid(pid_, &status, 0);
        } while (got < 0 && errno == EINTR);
    } else {
        // Without process descriptors: look for the end every 100 us.
        for (;;) {
            got = waitpid(pid_, &status, WNOHANG);
            // 0 means still running; the number or an error ends the loop. After a time-out it
            // goes round until the killed child is reaped.
            if (got != 0) break;
            if (now_ns() >= deadline) {
                ex.timed_out = true;
                kill(-pid_, SIGKILL);
            }
            sleep_us(100);
        }
    }
    // Set even when waitpid failed, so that the destructor doesn't signal the number later.
    reaped_ = true;
    if (got != pid_) return ex;
    ex.ok = !ex.timed_out;
    if (WIFEXITED(status)) ex.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ex.signal = WTERMSIG(status);
    close_input();
    // Something the child started may still hold the pipe open, hence a limit of 2 seconds instead
    // of reading to the end.
    drain(out, 2000);
    if (report_fd_ >= 0) {
        char buf[256];
        ssize_t n;
        while ((n = read(report_fd_, buf, sizeof buf)) > 0) ex.report.append(buf, static_cast<size_t>(n));
        close_fd(report_fd_);
    }
    return ex;
}

double Child::cpu_seconds() const {
    if (pid_ <= 0 || reaped_) return -1;
    char path[64];
    // The scheduler's own count (nanoseconds) where the kernel keeps it.
    std::snprintf(path, sizeof path, "/proc/%d/schedstat", pid_);
    if (FILE* f = std::fopen(path, "r")) {
        unsigned long long run_ns = 0;
        int n = std::fscanf(f, "%llu", &run_ns);
        std::fclose(f);
        if (n == 1) return static_cast<double>(run_ns) / 1e9;
    }
    // Otherwise clock ticks of utime and stime (fields 14 and 15).
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid_);
    FILE* f = std::fopen(path, "r");
    if (!f) return -1;
    char line[1024];
    bool got = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!got) return -1;
    // The last parenthesis is taken, since the name may contain some itself.
    const char* p = strrchr(line, ')');   // the name may hold blanks
    if (!p) return -1;
    unsigned long long ut = 0, st = 0;
    // p + 2 skips the parenthesis and the blank and lands on field 3; eleven skipped fields (3 to
    // 13) lead to 14 and 15.
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &ut, &st) != 2) return -1;
    // With 100 ticks a second, 120 + 30 ticks give 1.5 seconds.
    return static_cast<double>(ut + st) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long Child::wakeups() const {
    if (pid_ <= 0 || reaped_) return -1;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", pid_);
    FILE* f = std::fopen(path, "r");
    if (!f) return -1;
    char line[256];
    // Remains -1 when no line of the file matches.
    long n = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &n) == 1) break;
    std::fclose(f);
    return n;
}
