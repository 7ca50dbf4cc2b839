// Environment variables for tests (see test_env.h).
#include "tests/support/test_env.h"

#include <cstdlib>
#include <ctime>

void set_test_env(const char* name, const char* value) {
    // An empty value removes a variable on Windows.
    _putenv_s(name, value ? value : "");
    _tzset();
}
