// What a person sees of the caller's bytes: ANSI escape sequences taken
// apart from the text.
#pragma once

#include <cstddef>
#include <string>

// Length of the escape sequence that starts at s[i] (ESC [ parameters and
// final byte, or ESC and one byte).
size_t escape_length(const std::string& s, size_t i);
// The bytes without their escape sequences.
std::string strip_escapes(const std::string& s);
// Where the menu prompt ends ("...or (Q)uit", or "Quit" with the Q in its
// own colour) and the attribute codes after it, npos when it is not there.
size_t menu_prompt_end(const std::string& s);
