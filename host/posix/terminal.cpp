// The caller's terminal on this host: bytes out with one write(2) each to
// descriptor 2, keys in from descriptor 0 without blocking, waiting with
// poll(2) for at most the time asked, the clock, raw mode and the signals.
//
// Raw mode (when standard input is a terminal) clears ECHO, ICANON, ISIG,
// IEXTEN and the input translations (ICRNL, INLCR, IGNCR, IXON); output
// processing is left as it was.  The saved settings are restored at every
// exit.  Before the program ends, output still queued for a terminal
// device (standard output or error) is drained with tcdrain.
#include "host/host.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t break_flag = 0;
volatile sig_atomic_t hangup_flag = 0;
bool raw_saved = false;
struct termios saved_tio;

void on_sigint(int) { break_flag = 1; }
void on_hangup(int) { hangup_flag = 1; }

void real_out(unsigned char byte) {
    // Output errors are not looked at: a caller who is gone is noticed by
    // the next key read.
    ssize_t r;
    do {
        r = write(2, &byte, 1);
    } while (r < 0 && errno == EINTR);
}

int real_key() {
    if (hangup_flag) return HOST_EOF;
    struct pollfd p = {0, POLLIN, 0};
    int r = poll(&p, 1, 0);
    if (r < 0) return errno == EINTR ? HOST_NOKEY : HOST_EOF;
    if (r == 0) return HOST_NOKEY;
    if (p.revents & POLLIN) {
        unsigned char c;
        ssize_t n;
        do {
            n = read(0, &c, 1);
        } while (n < 0 && errno == EINTR);
        if (n == 1) return c;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return HOST_NOKEY;
        return HOST_EOF;
    }
    return HOST_EOF;  // POLLHUP / POLLERR / POLLNVAL without data
}

void real_wait(int ms) {
    if (ms < 0) ms = 0;
    struct pollfd p = {0, POLLIN, 0};
    // A signal cuts the wait short; the caller looks at its flags anyway.
    poll(&p, 1, ms);
}

int64_t real_now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void real_sleep_ms(int ms) {
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep ends early on SIGINT: the break ends a wait early.
    nanosleep(&ts, nullptr);
}

void drain_fd(int fd) {
    if (!isatty(fd)) return;
    while (tcdrain(fd) < 0 && errno == EINTR) {
    }
}

void real_drain() {
    drain_fd(1);
    drain_fd(2);
}

}  // namespace

const HostTerminal host_term_real = {real_out, real_key, real_wait, real_now_ms, real_sleep_ms, real_drain};
HostTerminal host_term = host_term_real;

bool host_take_break() {
    if (!break_flag) return false;
    break_flag = 0;
    return true;
}

bool host_hangup() { return hangup_flag; }

void host_terminal_restore() {
    if (raw_saved) {
        tcsetattr(0, TCSAFLUSH, &saved_tio);
        raw_saved = false;
    }
}

void host_terminal_start() {
    struct sigaction sa = {};
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = on_hangup;
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sa.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &sa, nullptr);
    host_atexit(host_drain_output);

    if (!raw_saved && isatty(0) && tcgetattr(0, &saved_tio) == 0) {
        struct termios raw = saved_tio;
        raw.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON);
        raw.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
        raw.c_cflag |= CS8;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(0, TCSAFLUSH, &raw) == 0) {
            raw_saved = true;
            host_atexit(host_terminal_restore);
        }
    }
}
