// bench_echo: the plain pipe echo the door's key-to-echo latency is set
// against: each byte read from standard input (a blocking read) is written
// back at once to standard error, the caller's channel.
#include <cerrno>
#include <unistd.h>

int main() {
    unsigned char c;
    for (;;) {
        ssize_t n = read(0, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        while (write(2, &c, 1) < 0 && errno == EINTR) {
        }
    }
}
