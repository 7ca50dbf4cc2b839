// Pieces of the mail hand-off shared by its files (and its tests): which
// script form an address gets, the Internet address test, and writing
// outside text into a Baja string literal as data only.
#pragma once

#include <cstddef>

enum class ScriptForm { Quit, Plain, Gateway };

// Internet mail goes through the gateway: no ':', an '@', and the last '.'
// after the first '@'.
bool is_internet_address(const char* address);
ScriptForm script_form(const char* address, const char* internet_option);
bool is_file_mode(const char* mode_word);

// The inside of a Baja string literal holding `text` as data: '"' and '\'
// are escaped, control bytes written as \x## (always two digits).  An escape
// is never cut in half when `out` is too small.  Returns the length written.
size_t baja_quote(const char* text, char* out, size_t size);

// The compiler in the exec directory `dir` (ending in a separator): its
// path into out; false when there is none.
bool find_compiler(const char* dir, char* out, size_t size);

// Seconds the compiler may run before it is stopped (with every program it
// started) and counted as failed.  A three-line script compiles in well
// under a second; the limit only keeps a hung compiler from holding the
// caller.  Tests lower it.
extern int baja_time_limit_s;
