// The environment and local time.  TZ goes through _putenv and _tzset,
// which read the DOS form of the value ("EST5EDT").
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "host/host.h"

const char* host_getenv(const char* name) {
    if (!name || !*name) return nullptr;
    return getenv(name);
}

int host_putenv(const char* assignment) {
    if (!assignment || !*assignment) return -1;
    const char* eq = strchr(assignment, '=');
    if (!eq || eq == assignment) return -1;
    std::string text = assignment;
    if (_putenv(text.c_str()) != 0) return -1;
    if (eq - assignment == 2 && _strnicmp(assignment, "TZ", 2) == 0) _tzset();
    return 0;
}

size_t host_strftime(char* out, size_t outsz, const char* fmt, long t) {
    if (!out || outsz == 0) return 0;
    out[0] = '\0';
    if (!fmt) return 0;
    time_t tt = static_cast<time_t>(t);
    struct tm tmv;
    if (localtime_s(&tmv, &tt) != 0) return 0;
    size_t n = strftime(out, outsz, fmt, &tmv);
    if (n == 0) out[0] = '\0';   // too long: nothing rather than a partial text
    return n;
}
