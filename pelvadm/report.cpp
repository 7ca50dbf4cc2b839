// Reports on standard output, errors on standard error.  What a message
// quotes from a book or a file may hold control bytes (an escape sequence
// that retitles or clears the sysop's terminal): every byte that is not
// printable UTF-8 is shown as \xHH instead.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/bounded.h"
#include "host/host.h"
#include "pelvadm/adm.h"

namespace {

// The length of the printable UTF-8 character at s, 0 when there is none
// (a control byte, C1 controls included, or a byte of no valid sequence).
size_t printable_at(const unsigned char* s) {
    unsigned char c = s[0];
    if (c >= 0x20 && c < 0x7f) return 1;
    int more = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (more < 0) return 0;
    unsigned long cp = c & (0x3f >> more);
    for (int k = 1; k <= more; k++) {
        if ((s[k] & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (s[k] & 0x3f);
    }
    static const unsigned long least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[more] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || cp < 0xa0) return 0;
    return static_cast<size_t>(more + 1);
}

void put(FILE* to, const char* prefix, const char* fmt, va_list ap) {
    char text[2048];
    vformat_bounded(text, sizeof text, fmt, ap);
    std::string shown;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        size_t n = printable_at(p);
        if (n) {
            shown.append(reinterpret_cast<const char*>(p), n);
            p += n;
            continue;
        }
        char hex[8];
        format_bounded(hex, sizeof hex, "\\x%02X", *p++);
        shown += hex;
    }
    std::fputs(prefix, to);
    std::fputs(shown.c_str(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

}  // namespace

void adm_say(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    put(stdout, "", fmt, ap);
    va_end(ap);
}

void adm_error(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    put(stderr, "pelvadm: ", fmt, ap);
    va_end(ap);
}

// An export's bytes as they are: the C library's standard output would
// turn LF into CR LF on Windows.
void adm_write_stdout(const std::string& bytes) {
    std::fflush(stdout);
    host_stdout_write(bytes.data(), bytes.size());
}
