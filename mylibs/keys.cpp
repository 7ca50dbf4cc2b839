// Key input (placeholder: reads the host's keys directly).
#include "mylibs/xsdk.h"

HotKeyScreens hotkey_screens = {nullptr, nullptr};
void hotkey_screens_reset() {}
void save_line() {}
void restore_line() {}
char inkey(uint16_t) {
    int k = host_key();
    if (k == HOST_EOF) host_exit(0);
    return k < 0 ? 0 : static_cast<char>(k);
}
char getkey(uint16_t mode) {
    for (;;) {
        char k = inkey(mode);
        if (k) {
            if ((mode & K_UPPER) && k >= 'a' && k <= 'z') k = static_cast<char>(k - 32);
            return k;
        }
        host_wait_input(55);
    }
}
void ungetkey(char) {}
int getkeys(char*, int16_t) { return getkey(K_UPPER); }
void checkline() {}
void checktimeleft() {}
int mswait(int ms) { host_sleep_ms(ms); return 0; }
int cbreakh() { aborted = 1; return 1; }
char extended_key(unsigned char) { return 0; }
