// The environment on Windows: _putenv, then _tzset after TZ (any letter
// case: the names are not case-sensitive there), which reads the DOS form
// of the value ("EST5EDT"); localtime_s.  There is no time zone database
// the C run time reads.
#include <cstdlib>
#include <cstring>

#include "host/env_platform.h"
#include "host/host.h"

bool env_set(const char* assignment, size_t name_len) {
    if (_putenv(assignment) != 0) return false;
    if (name_len == 2 && _strnicmp(assignment, "TZ", 2) == 0) _tzset();
    return true;
}

bool env_local_time(time_t t, struct tm* out) { return localtime_s(out, &t) == 0; }

bool host_zone_known(const char*) { return false; }
