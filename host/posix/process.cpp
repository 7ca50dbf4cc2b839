// Running another program: fork and execv, never a shell, so no argument
// is ever parsed as a command.  Its standard input and output are
// /dev/null, its standard error is ours.  The wait blocks in poll(2) on a
// process descriptor where the kernel has them, with the time limit as the
// poll's timeout; elsewhere it naps between checks.  The program runs in a
// process group of its own, so that at the time limit everything it
// started is stopped with it: a helper left running would keep our
// standard error (the caller's line) open and run on unseen.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "host/host.h"
#include "host/posix/folder_memo.h"

namespace {

int64_t mono_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A copy of fd above the standard three, close-on-exec; the original is closed.
int lift(int fd) {
    if (fd < 0) return -1;
    int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return high;
}

[[noreturn]] void child(const char* const argv[], int nul, int report) {
    // Only async-signal-safe calls from here to execv.
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    const int sigs[] = {SIGINT, SIGHUP, SIGTERM, SIGPIPE, SIGQUIT, SIGCHLD};
    for (int s : sigs) sigaction(s, &sa, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setpgid(0, 0);
    if (dup2(nul, 0) < 0 || dup2(nul, 1) < 0) {
        int e = errno;
        (void)!write(report, &e, sizeof e);
        _exit(127);
    }
    execv(argv[0], const_cast<char* const*>(argv));
    int e = errno;
    (void)!write(report, &e, sizeof e);
    _exit(127);
}

// Blocks until the child has ended or the deadline (0: none) has passed.
// true: it ended (not yet reaped).
bool wait_for_end(pid_t pid, int64_t deadline) {
#ifdef SYS_pidfd_open
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        bool ended = false, timed_out = false;
        for (;;) {
            int timeout = -1;
            if (deadline) {
                int64_t left = deadline - mono_ms();
                if (left <= 0) {
                    timed_out = true;
                    break;
                }
                timeout = left > 60000 ? 60000 : static_cast<int>(left);
            }
            struct pollfd p = {pidfd, POLLIN, 0};
            int r = poll(&p, 1, timeout);
            if (r > 0) {
                ended = true;
                break;
            }
            if (r < 0 && errno != EINTR) break;  // fall back to napping
        }
        close(pidfd);
        if (ended) return true;
        if (timed_out) return false;
    }
#endif
    // No process descriptors: look now and then, napping in between.
    int nap = 1;
    for (;;) {
        siginfo_t info = {};
        int r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r == 0 && info.si_pid == pid) return true;
        if (r < 0 && errno != EINTR) return true;  // let waitpid report it
        int64_t left = deadline ? deadline - mono_ms() : nap;
        if (left <= 0) return false;
        int ms = left < nap ? static_cast<int>(left) : nap;
        struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
        nanosleep(&ts, nullptr);
        if (nap < 50) nap *= 2;
    }
}

int reap(pid_t pid) {
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int host_run(const char* const argv[], int timeout_s) {
    if (!argv || !argv[0] || !argv[0][0]) return -1;
    // The program may change any folder: no listing kept before it answers after it.
    hostio::forget_listings();
    int nul = lift(open("/dev/null", O_RDWR | O_CLOEXEC));
    if (nul < 0) return -1;
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) {
        close(nul);
        return -1;
    }
    int report_in = lift(p[0]);
    int report_out = lift(p[1]);
    if (report_in < 0 || report_out < 0) {
        if (report_in >= 0) close(report_in);
        if (report_out >= 0) close(report_out);
        close(nul);
        return -1;
    }
    int64_t deadline = timeout_s > 0 ? mono_ms() + static_cast<int64_t>(timeout_s) * 1000 : 0;
    pid_t pid = fork();
    if (pid == 0) child(argv, nul, report_out);
    // Also from this side, so the group exists before any kill below.
    if (pid > 0) setpgid(pid, pid);
    close(nul);
    close(report_out);
    if (pid < 0) {
        close(report_in);
        return -1;
    }
    // The report pipe closes on a successful exec, or carries its errno.
    int err = 0;
    ssize_t n;
    do {
        n = read(report_in, &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(report_in);
    if (n > 0) {
        reap(pid);
        return -1;
    }
    if (!wait_for_end(pid, deadline)) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);   // in case it could not get its own group
        reap(pid);
        return -1;
    }
    return reap(pid);
}
