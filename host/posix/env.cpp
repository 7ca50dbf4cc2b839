// The environment on POSIX: setenv, then tzset after TZ; localtime_r.
#include <cstdlib>
#include <string>

#include "host/env_platform.h"

bool env_set(const char* assignment, size_t name_len) {
    std::string name(assignment, name_len);
    if (setenv(name.c_str(), assignment + name_len + 1, 1) != 0) return false;
    if (name == "TZ") tzset();
    return true;
}

bool env_local_time(time_t t, struct tm* out) { return localtime_r(&t, out) != nullptr; }
