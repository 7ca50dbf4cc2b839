// Line editor (placeholder: reads printable keys up to Enter).
#include "mylibs/xsdk.h"

int getstr(char* str, int maxlen, uint16_t mode) {
    int l = 0;
    for (;;) {
        char k = getkey(mode);
        if (k == '\r') break;
        if (static_cast<unsigned char>(k) >= 32 && l < maxlen) { str[l++] = k; outchar(k); }
    }
    str[l] = 0;
    return l;
}
void redrwstr(char*, int, int, uint16_t) {}
