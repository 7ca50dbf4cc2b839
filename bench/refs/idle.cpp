// bench_idle: the reference for a waiting door: a loop that waits for input
// one timer tick (55 ms) at a time with poll, as a door that watches its
// time limits while it waits must, and does nothing else.  Ends at the end
// of its input.
#include <cerrno>
#include <poll.h>
#include <unistd.h>

int main() {
    for (;;) {
        struct pollfd p = {0, POLLIN, 0};
        int r = poll(&p, 1, 55);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return 1;
        if (r == 0) continue;
        unsigned char c;
        if (read(0, &c, 1) <= 0) return 0;
    }
}
