// Plain reports on standard output: texts for the system operator's log or
// for a door whose caller's terminal is not set up yet.
#include <cstdarg>
#include <cstring>

#include "common/bounded.h"
#include "mylibs/bbsio.h"

int plainf(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vformat_bounded(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n > 0) host_stdout_write(buf, strnlen(buf, sizeof buf));
    return n;
}
