// pelv_cp437_term: a code page 437 terminal for a program run inside a
// UTF-8 one.  It runs a command on a pseudo-terminal of its own; what the
// command writes is shown here with every byte from 0x80 up decoded from
// code page 437 into UTF-8 (ASCII and the control bytes pass unchanged, as
// a terminal set to code page 437 would take them); keys typed here go to
// the command unchanged.  The telnet test reaches the door through it, so
// that a real telnet client runs where Debian 12 has no luit that knows
// code page 437 (its luit package cannot be installed beside x11-utils,
// whose own older luit lacks it).
//
//   pelv_cp437_term COMMAND [ARG...]
//
// Exit status: the command's, or 127 when it cannot be started.
#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/cp437.h"

namespace {

int winch_pipe[2] = {-1, -1};

void on_winch(int) {
    int saved = errno;
    (void)!write(winch_pipe[1], "w", 1);
    errno = saved;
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

std::string decoded(const char* bytes, size_t n) {
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; i++) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            continue;
        }
        char glyph[kCp437Utf8Max];
        out.append(glyph, cp437_glyph_utf8(b, glyph));
    }
    return out;
}

void copy_size(int from, int to) {
    struct winsize ws;
    if (ioctl(from, TIOCGWINSZ, &ws) == 0) ioctl(to, TIOCSWINSZ, &ws);
}

// Keys in, decoded output out, until the command's side of the terminal
// closes.
void relay(int master) {
    bool keys_open = true;
    char buf[4096];
    for (;;) {
        struct pollfd fds[3] = {{master, POLLIN, 0}, {winch_pipe[0], POLLIN, 0}, {0, POLLIN, 0}};
        int r = poll(fds, keys_open ? 3 : 2, -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return;
        if (fds[1].revents & POLLIN) {
            (void)!read(winch_pipe[0], buf, sizeof buf);
            copy_size(0, master);
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t got = read(master, buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return;   // EIO: the command and its children have closed it
            std::string text = decoded(buf, static_cast<size_t>(got));
            if (!write_all(1, text.data(), text.size())) return;
        }
        if (keys_open && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t got = read(0, buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0 || !write_all(master, buf, static_cast<size_t>(got))) keys_open = false;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pelv_cp437_term COMMAND [ARG...]\n");
        return 2;
    }
    struct termios saved;
    const bool on_terminal = tcgetattr(0, &saved) == 0;
    struct winsize ws;
    const bool sized = ioctl(0, TIOCGWINSZ, &ws) == 0;
    if (pipe(winch_pipe) != 0) return 127;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, on_terminal ? &saved : nullptr, sized ? &ws : nullptr);
    if (pid < 0) {
        std::perror("pelv_cp437_term: forkpty");
        return 127;
    }
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }
    struct sigaction sa = {};
    sa.sa_handler = on_winch;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, nullptr);
    // The command's own terminal does the line editing and echoing: this
    // one passes every key on as it comes.
    if (on_terminal) {
        struct termios raw = saved;
        cfmakeraw(&raw);
        tcsetattr(0, TCSANOW, &raw);
    }
    relay(master);
    if (on_terminal) tcsetattr(0, TCSANOW, &saved);
    close(master);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
