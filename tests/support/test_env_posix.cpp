// Environment variables for tests (see test_env.h).
#include "tests/support/test_env.h"

#include <cstdlib>
#include <ctime>

void set_test_env(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
    tzset();
}
