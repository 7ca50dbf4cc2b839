// Escape sequences in the caller's bytes (see ansi.h).
#include "bench/driver/ansi.h"

// Every scan here moves by whole sequences through escape_length, which returns at least 1: ESC [
// 1 ; 3 2 m gives 7, and a sequence cut off by the end gives what is left.
size_t escape_length(const std::string& s, size_t i) {
    if (i + 1 >= s.size()) return 1;
    if (s[i + 1] != '[') return 2;
    size_t j = i + 2;
    while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) <= 0x3f) j++;
    return j < s.size() ? j - i + 1 : j - i;
}

std::string strip_escapes(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == 0x1b) {
            i += escape_length(s, i);
            continue;
        }
        out.push_back(s[i++]);
    }
    return out;
}

size_t menu_prompt_end(const std::string& s) {
    std::string text = strip_escapes(s);
    if (text.find("or (Q)uit") == std::string::npos && text.find("or Quit") == std::string::npos)
        return std::string::npos;
    // Searched in s, not text, because the result is an offset into the raw bytes.
    size_t end = s.rfind("uit");
    if (end == std::string::npos) return end;
    end += 3;
    while (end < s.size() && s[end] == 0x1b) end += escape_length(s, end);
    return end;
}
