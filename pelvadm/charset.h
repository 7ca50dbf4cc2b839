// Code page 437 (the book's bytes) to UTF-8 (every exported file) and back.
#pragma once

#include <string>

std::string cp437_to_utf8(const char* text);
// The UTF-8 text as code page 437 bytes.  false, with why set, when the
// text is not UTF-8, holds a control character, or a character that code
// page 437 does not have.
bool utf8_to_cp437(const std::string& text, std::string& out, std::string& why);
