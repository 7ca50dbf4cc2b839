// Handing a path the host layer built back into a caller's fixed buffer.
// Portable: no system calls.
#pragma once

#include <cstddef>
#include <string>

// Copies s into out when it fits (with its NUL) and holds no NUL of its
// own; else out = "" and false: a cut path would name another file.
bool host_copy_out(const std::string& s, char* out, size_t outsz);
