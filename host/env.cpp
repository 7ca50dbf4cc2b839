// The environment and local time: the checks and the formatting both hosts
// share.  Setting a variable and reading the local time are the platform's
// (env_platform.h).
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/env_platform.h"
#include "host/host.h"

const char* host_getenv(const char* name) {
    if (!name || !*name) return nullptr;
    return getenv(name);
}

int host_putenv(const char* assignment) {
    if (!assignment || !*assignment) return -1;
    const char* eq = strchr(assignment, '=');
    if (!eq || eq == assignment) return -1;
    return env_set(assignment, static_cast<size_t>(eq - assignment)) ? 0 : -1;
}

size_t host_strftime(char* out, size_t outsz, const char* fmt, long t) {
    if (!out || outsz == 0) return 0;
    out[0] = '\0';
    if (!fmt) return 0;
    struct tm tmv;
    if (!env_local_time(static_cast<time_t>(t), &tmv)) return 0;
    size_t n = strftime(out, outsz, fmt, &tmv);
    if (n == 0) out[0] = '\0';   // too long: nothing rather than a partial text
    return n;
}
