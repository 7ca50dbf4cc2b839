// What each platform does for the environment code in host/env.cpp.
#pragma once

#include <cstddef>
#include <ctime>

// Puts "NAME=value" (name_len bytes of name, checked already) into the
// environment, and runs the time-zone set-up after TZ; false on failure.
bool env_set(const char* assignment, size_t name_len);
// The local time of t under the time zone in force; false on failure.
bool env_local_time(time_t t, struct tm* out);
