// Setting and removing environment variables in tests, on every host.
#pragma once

// value nullptr removes the variable.
void set_test_env(const char* name, const char* value);
