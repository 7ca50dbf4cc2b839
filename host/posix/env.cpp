// The environment on POSIX: setenv, then tzset after TZ; localtime_r; the
// time zone database below /usr/share/zoneinfo.
#include <cstdlib>
#include <string>

#include "common/bounded.h"
#include "host/env_platform.h"
#include "host/host.h"

bool env_set(const char* assignment, size_t name_len) {
    std::string name(assignment, name_len);
    if (setenv(name.c_str(), assignment + name_len + 1, 1) != 0) return false;
    if (name == "TZ") tzset();
    return true;
}

bool env_local_time(time_t t, struct tm* out) { return localtime_r(&t, out) != nullptr; }

bool host_zone_known(const char* name) {
    if (!name || !*name) return false;
    char file[300];
    format_bounded(file, sizeof file, "/usr/share/zoneinfo/%s", name);
    return host_find(file, nullptr, 0);
}
