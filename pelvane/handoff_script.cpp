// The script forms of the mail hand-off and the quoting of addresses in
// Baja string literals.
#include <cstring>

#include "common/bounded.h"
#include "pelvane/handoff.h"
#include "pelvane/pelvane.h"

bool is_internet_address(const char* address) {
    if (strchr(address, ':')) return false;
    const char* at = strchr(address, '@');
    const char* dot = strrchr(address, '.');
    return at && dot && dot > at;
}

namespace {

// NONE and SUUCP name no gateway, and neither does an option left empty
// (the door's default) or holding only blanks: a gateway form with nothing
// after its " @" is mail the BBS cannot route.
bool names_a_gateway(const char* internet_option) {
    if (book_compare(internet_option, "NONE") == 0 || book_compare(internet_option, "SUUCP") == 0) return false;
    for (const char* p = internet_option; *p; p++)
        if (*p != ' ' && *p != '\t') return true;
    return false;
}

}  // namespace

ScriptForm script_form(const char* address, const char* internet_option) {
    if (book_compare(address, "QUIT") == 0) return ScriptForm::Quit;
    if (!names_a_gateway(internet_option)) return ScriptForm::Plain;
    return is_internet_address(address) ? ScriptForm::Gateway : ScriptForm::Plain;
}

bool is_file_mode(const char* mode_word) { return book_compare(mode_word, "FILE") == 0; }

size_t baja_quote(const char* text, char* out, size_t size) {
    static const char hex[] = "0123456789abcdef";
    size_t len = 0;
    if (size == 0) return 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        char unit[5];
        size_t n = 0;
        if (*p == '"' || *p == '\\') {
            unit[n++] = '\\';
            unit[n++] = static_cast<char>(*p);
        } else if (*p < 0x20 || *p == 0x7f) {
            unit[n++] = '\\';
            unit[n++] = 'x';
            unit[n++] = hex[*p >> 4];
            unit[n++] = hex[*p & 15];
        } else {
            unit[n++] = static_cast<char>(*p);
        }
        if (len + n + 1 > size) break;
        memcpy(out + len, unit, n);
        len += n;
    }
    out[len] = '\0';
    return len;
}
