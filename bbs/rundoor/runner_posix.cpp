// rundoor on a POSIX host: the door's keys straight from this terminal
// (put into raw mode here for the whole run and restored at exit); its
// caller output, descriptor 2, through a pipe, translated from code page
// 437 to UTF-8 onto standard output.  The result is the door's exit code (128 + signal number when it was killed).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "bbs/rundoor/runner.h"
#include "common/cp437.h"

namespace {

struct termios saved_tio;
bool tio_saved = false;
volatile sig_atomic_t door_pid = 0;

void restore_terminal() {
    if (tio_saved) tcsetattr(0, TCSANOW, &saved_tio);
}

// Keys reach the door one by one, unechoed, with Ctrl-C as a plain byte.
void raw_terminal() {
    if (!isatty(0) || tcgetattr(0, &saved_tio) != 0) return;
    tio_saved = true;
    atexit(restore_terminal);
    struct termios raw = saved_tio;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
}

// A hang-up or termination of the runner reaches the door as well.
void forward_signal(int sig) {
    if (door_pid > 0) kill(door_pid, sig);
}

void install_signals() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = forward_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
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

// A caller's terminal takes the control bytes as controls (line ends,
// bells, backspaces, escape sequences); every other byte is its glyph.
size_t shown_as_utf8(unsigned char byte, char* out) {
    if (byte < 32 || byte == 127) {
        out[0] = static_cast<char>(byte);
        return 1;
    }
    return cp437_glyph_utf8(byte, out);
}

// Copies the door's caller bytes to standard output until the door and
// everything it started have closed the pipe.
void translate(int from) {
    unsigned char in[4096];
    char out[sizeof in * kCp437Utf8Max];
    bool writing = true;
    for (;;) {
        ssize_t n = read(from, in, sizeof in);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        size_t used = 0;
        for (ssize_t i = 0; i < n; i++) {
            used += shown_as_utf8(in[i], out + used);
        }
        // Once the terminal is gone the door is still drained, so that it
        // never blocks on a full pipe.
        if (writing) writing = write_all(1, out, used);
    }
}

[[noreturn]] void run_door(const char* node_dir, const char* door_dir, char** argv, int pipe_out) {
    if (dup2(pipe_out, 2) < 0) _exit(127);
    close(pipe_out);
    if (setenv("SBBSNODE", node_dir, 1) != 0 || chdir(door_dir) != 0) {
        fprintf(stderr, "rundoor: cannot enter %s: %s\r\n", door_dir, strerror(errno));
        _exit(127);
    }
    signal(SIGPIPE, SIG_DFL);
    // A bare name is the door directory's program when there is one there,
    // else it is looked for along PATH, as a shell would (an emulator such
    // as qemu-aarch64-static, or wine, running the door).
    if (!strchr(argv[0], '/') && access(argv[0], X_OK) != 0)
        execvp(argv[0], argv);
    else
        execv(argv[0], argv);
    fprintf(stderr, "rundoor: cannot start %s: %s\r\n", argv[0], strerror(errno));
    _exit(127);
}

int exit_code(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

}  // namespace

int rundoor_run(char* node_dir, char* door_dir, char** program) {
    int fds[2];
    if (pipe(fds) != 0) {
        perror("rundoor: pipe");
        return 1;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // The door directory becomes the current one: a program named by a
    // relative path is found from here first.
    char path[4096];
    if (strchr(program[0], '/') && realpath(program[0], path)) program[0] = path;

    raw_terminal();
    install_signals();
    pid_t pid = fork();
    if (pid < 0) {
        perror("rundoor: fork");
        return 1;
    }
    if (pid == 0) run_door(node_dir, door_dir, program, fds[1]);
    door_pid = pid;
    close(fds[1]);

    translate(fds[0]);
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 1;
    }
    restore_terminal();
    return exit_code(status);
}
