// Output of the door kit's local console: standard output, every byte as
// given (code page 437 bytes included), retried after interruptions.
#include "host/host.h"

#include <cerrno>
#include <unistd.h>

void host_console_write(const void* bytes, size_t n) {
    const char* p = static_cast<const char*>(bytes);
    while (n > 0) {
        ssize_t w = write(1, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;  // a console that is gone: nothing more to show
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}
