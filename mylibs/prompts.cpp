// Small dialogues built on the output: the pause prompt, the two yes/no
// questions and the hot-key menu line.  Their keys are single keys: a
// terminal key's escape sequence counts as one key press, never as the
// letters it ends in.
#include "mylibs/keys_internal.h"
#include "mylibs/bbsio.h"

namespace {
const char kPausePrompt[] = "\1_\1r\1h[Hit a key] ";
}

void pause() {
    uint8_t saved = curatr;
    lncntr = 0;
    bputs(kPausePrompt);
    if (getkey(0) == 27) drop_key_sequence();
    for (uint16_t n = bstrlen(kPausePrompt); n > 0; n--) bputs("\b \b");
    attr(saved);
}

uint8_t yesno(const char* question) {
    bprintf("\1_\1b\1h%s (Y/n) ? \1w", question);
    for (;;) {
        char ch = getkey(K_UPPER);
        if (ch == 27) {
            drop_key_sequence();
            continue;
        }
        if (ch == 'Y' || ch == '\r') {
            bputs("Yes\r\n");
            return 1;
        }
        if (ch == 'N' || aborted) {
            bputs("No\r\n");
            return 0;
        }
    }
}

uint8_t noyes(const char* question) {
    bprintf("\1_\1b\1h%s (y/N) ? \1w", question);
    for (;;) {
        char ch = getkey(K_UPPER);
        if (ch == 27) {
            drop_key_sequence();
            continue;
        }
        if (ch == 'N' || ch == '\r' || aborted) {
            bputs("No\r\n");
            return 1;
        }
        if (ch == 'Y') {
            bputs("Yes\r\n");
            return 0;
        }
    }
}

void mnemonics(const char* text) {
    bool ansi = (user_misc & UM_ANSI) != 0;
    attr(mnelow);
    for (const char* p = text; *p; p++) {
        if (*p == '~' && p[1]) {
            p++;
            if (!ansi) outchar('(');
            attr(mnehigh);
            outchar(*p);
            if (!ansi) outchar(')');
            attr(mnelow);
            continue;
        }
        outchar(*p);
    }
    attr(7);
}
