// What the operator's terminal speaks, as the locale names it.
#include <cstdlib>
#include <cstring>

#include "host/host.h"

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// "UTF-8" or "utf8" anywhere in the name, in any letter case
// ("C.UTF-8", "en_US.utf8").
bool names_utf8(const char* locale) {
    static const char* const kForms[] = {"utf-8", "utf8"};
    for (const char* form : kForms) {
        size_t n = strlen(form);
        for (const char* p = locale; *p; p++) {
            size_t i = 0;
            while (i < n && p[i] && lower(p[i]) == form[i]) i++;
            if (i == n) return true;
        }
    }
    return false;
}

}  // namespace

bool host_console_utf8() {
    // The variables the C library consults for the character set, in its
    // order: the first one set to something decides.
    static const char* const kVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : kVariables) {
        const char* value = getenv(name);
        if (value && *value) return names_utf8(value);
    }
    return false;
}
