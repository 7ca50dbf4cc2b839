// Plain output on standard output, for reports that are not the caller's.
#include "host/host.h"

#include <cerrno>
#include <unistd.h>

void host_stdout_write(const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = write(1, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // nobody is reading: nothing more to do
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// A terminal takes the console's sequences itself.
void host_console_write(const void* data, size_t n) { host_stdout_write(data, n); }
