// bench_run: starts a program and reports on descriptor 3 what its run
// cost, one line: wall time in nanoseconds (from just before fork to the
// reap), peak resident memory in KB, user and system time in microseconds,
// and the wait status.  Its exit status is the program's.
//
// The bench starts whole visits through this small process rather than
// directly: a child's peak memory counts the pages of the process it was
// forked from, so a door forked straight from the bench would be charged
// with the bench's own memory.
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long now_ns() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

long long micros(const struct timeval& tv) { return static_cast<long long>(tv.tv_sec) * 1000000LL + tv.tv_usec; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_run PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    long long t0 = now_ns();
    pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        close(3);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    struct rusage ru = {};
    pid_t got;
    do {
        got = wait4(pid, &status, 0, &ru);
    } while (got < 0);
    long long t1 = now_ns();
    dprintf(3, "%lld %ld %lld %lld %d\n", t1 - t0, ru.ru_maxrss, micros(ru.ru_utime), micros(ru.ru_stime), status);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
