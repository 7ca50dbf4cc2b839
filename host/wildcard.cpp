// DOS-style file name patterns (see wildcard.h).
#include "host/wildcard.h"

#include <cstring>
#include <string>

namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// * matches any run of characters, ? any one; backtracks to the last *.
bool glob(const char* p, const char* n) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == '?' || (*p && fold(*p) == fold(*n))) {
            p++;
            n++;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') p++;
    return *p == '\0';
}

}  // namespace

bool host_has_wildcard(const char* name) { return strpbrk(name, "*?") != nullptr; }

bool host_wild_match(const char* pattern, const char* name) {
    if (glob(pattern, name)) return true;
    // As on DOS, "NAME.*" also matches NAME without an extension.
    size_t len = strlen(pattern);
    if (len >= 2 && !strcmp(pattern + len - 2, ".*") && !strchr(name, '.'))
        return glob(std::string(pattern, len - 2).c_str(), name);
    return false;
}
