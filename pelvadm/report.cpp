// Reports on standard output, errors on standard error.
#include <cstdarg>
#include <cstdio>

#include "common/bounded.h"
#include "host/host.h"
#include "pelvadm/adm.h"

namespace {

void put(FILE* to, const char* prefix, const char* fmt, va_list ap) {
    char text[2048];
    vformat_bounded(text, sizeof text, fmt, ap);
    std::fputs(prefix, to);
    std::fputs(text, to);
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
