// Terminal output (placeholder: plain bytes, no attribute handling yet).
#include <cstdarg>
#include <cstdio>

#include "common/bounded.h"
#include "mylibs/xsdk.h"

void outchar(char ch) { host_out_byte(static_cast<unsigned char>(ch)); }
void bputs(const char* text) {
    for (; *text; text++) {
        if (*text == 1) {
            if (!*++text) return;
            continue;
        }
        outchar(*text);
    }
}
void rputs(const char* text) { for (; *text; text++) outchar(*text); }
int bprintf(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vformat_bounded(buf, sizeof buf, fmt, ap);
    va_end(ap);
    bputs(buf);
    return n;
}
int rprintf(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vformat_bounded(buf, sizeof buf, fmt, ap);
    va_end(ap);
    rputs(buf);
    return n;
}
uint16_t bstrlen(const char* text) { return static_cast<uint16_t>(strlen(text)); }
void ctrl_a(char) {}
void attr(int) {}
void cls() {}
void pause() { getkey(0); }
uint8_t yesno(const char* q) { bputs(q); return (getkey(K_UPPER) != 'N') ? 1 : 0; }
uint8_t noyes(const char* q) { bputs(q); return (getkey(K_UPPER) != 'Y') ? 1 : 0; }
void mnemonics(const char* text) { rputs(text); }
uint8_t stripattr(char*) { return 0; }
int output_column() { return 1; }
