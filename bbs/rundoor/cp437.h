// Code page 437 to UTF-8: what a DOS-era door writes, as a UTF-8 terminal
// shows it.  Control bytes (0-31 and 127) pass through unchanged so that
// line ends, bells, backspaces and ANSI escape sequences keep working.
#pragma once

#include <cstddef>
#include <cstdint>

// The Unicode code point of each byte.
extern const uint16_t cp437_code_points[256];

// Appends the UTF-8 form of `byte` to out (room for 3 bytes); returns the
// number of bytes written.
size_t cp437_to_utf8(unsigned char byte, char* out);
