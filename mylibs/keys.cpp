// Key input: the ring of pushed-back keys, the key poll with the Ctrl-C
// flag and the processor yield, the waiting key read with its filters and
// inactivity limit, the command-key/number reader, and the scan-code table
// of a local PC keyboard.
#include <cstring>

#include "mylibs/keynames.h"
#include "mylibs/keys_internal.h"
#include "mylibs/bbsio.h"

namespace {

const char kInactive[] = "\r\nInactive too long.\r\n";

// When the key wait in force began: the inactivity limit counts from here.
long idle_since = 0;

// The line editor's key reads come back at once when nothing is waiting,
// unless the mode or the node setting asks for the yield.
bool returns_at_once(uint16_t mode) {
    return (mode & K_INEDITOR) && !(mode & K_YIELD) && !(node_misc & 0xFFFF8000u);
}

bool printable(unsigned char k) { return k >= 32 && k <= 126; }
bool is_digit(unsigned char k) { return k >= '0' && k <= '9'; }
bool is_letter(unsigned char k) { return (k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z'); }
unsigned char upper(unsigned char k) { return (k >= 'a' && k <= 'z') ? static_cast<unsigned char>(k - 32) : k; }

bool filtered_out(unsigned char key, uint16_t mode) {
    if ((mode & K_DIGITS) && printable(key) && !is_digit(key)) return true;
    if ((mode & K_LETTERS) && printable(key) && !is_letter(key)) return true;
    return key == '\n';
}

}  // namespace

// The next key from the ring or the caller, 0 when none is waiting, -1
// when the caller is gone.
int poll_key() {
    if (keybufbot != keybuftop) {
        unsigned char k = keybuf[keybufbot % 256];
        keybufbot = static_cast<uint16_t>((keybufbot + 1) % 256);
        return k;
    }
    int k = host_key();
    if (k == HOST_EOF || host_hangup()) {
        note_carrier_lost();
        return -1;
    }
    return k < 0 ? 0 : k;
}

namespace {

void line_end() {
    outchar('\r');
    outchar('\n');
}

}  // namespace

char extended_key(unsigned char scan) {
    static const struct { unsigned char scan; char key; } kTable[] = {
        {0x47, kKeyHome},
        {0x48, kKeyUp},
        {0x4B, kKeyLeft},
        {0x4D, kKeyRight},
        {0x4F, kKeyEnd},
        {0x50, kKeyEnter},  // Down
        {0x52, kKeyInsert},
        {0x53, kKeyDelete},
    };
    for (const auto& e : kTable)
        if (e.scan == scan) return e.key;
    return 0;
}

char inkey(uint16_t mode) {
    if (host_take_break()) cbreakh();
    // Remote callers send no scan codes: their cursor keys arrive as escape
    // sequences for the line editor, so extended_key has no caller here.
    int key = poll_key();
    if (key < 0) return 0;  // the caller is gone; checkline ends the run
    if (key > 0) key = sequence_filter(key);
    if (serve_hotkey(static_cast<unsigned char>(key))) return 0;
    if (key == 3)
        aborted = 1;
    else if (aborted)
        key = 3;
    if (key == 0 && !returns_at_once(mode)) host_wait_input(kTickMs);
    return static_cast<char>(key);
}

char getkey(uint16_t mode) {
    lncntr = 0;
    aborted = 0;
    // Bytes that were no key press do not set the inactivity clock back.
    long start = sequence_keeps_idle_clock() ? idle_since : host_time();
    idle_since = start;
    bool warned = false;
    for (;;) {
        checkline();
        unsigned char key = static_cast<unsigned char>(inkey(mode));
        long idle = host_time() - start;
        if (key) {
            if (!filtered_out(key, mode)) return static_cast<char>((mode & K_UPPER) ? upper(key) : key);
        } else {
            checkline();
            checktimeleft();
            if (idle >= sec_warn && !warned) {
                for (int n = 0; n < 5; n++) outchar('\a');
                warned = true;
            }
        }
        if (idle >= 0 && idle >= sec_timeout) {
            end_with_message(kInactive);
        }
        // Instead of polling again at once, wait for the next key (or one
        // tick, so the limits are still watched).
        if (!key && returns_at_once(mode)) host_wait_input(kTickMs);
    }
}

void watch_limits() {
    checktimeleft();
    long idle = host_time() - idle_since;
    if (idle >= 0 && idle >= sec_timeout) end_with_message(kInactive);
}

void ungetkey(char key) {
    keybuf[keybuftop % 256] = static_cast<unsigned char>(key);
    keybuftop = static_cast<uint16_t>((keybuftop + 1) % 256);
}

int getkeys(char* keys, int16_t max) {
    for (char* p = keys; *p; p++) *p = static_cast<char>(upper(static_cast<unsigned char>(*p)));
    size_t nkeys = strlen(keys);
    // Wider than 16 bits on purpose: number * 10 + digit never wraps.
    long number = 0;
    int digits = 0;
    while (!aborted) {
        unsigned char key = static_cast<unsigned char>(getkey(K_UPPER));
        if (key == 27) {
            drop_key_sequence();
            continue;
        }
        if (max != 0 && key > 127) continue;
        if (key && !digits && memchr(keys, key, nkeys)) {
            outchar(static_cast<char>(key));
            attr(7);
            line_end();
            return key;
        }
        if (key == '\r' && max != 0) {
            attr(7);
            line_end();
            return digits ? static_cast<int>(number | 0x8000) : 0;
        }
        if (key == '\b' && digits) {
            bputs("\b \b");
            number /= 10;
            digits--;
        } else if (max != 0 && is_digit(key)) {
            int d = key - '0';
            if (number * 10 + d > max || (d == 0 && !digits)) continue;
            number = number * 10 + d;
            digits++;
            outchar(static_cast<char>(key));
            if (number * 10 > max) {
                attr(7);
                line_end();
                return static_cast<int>(number | 0x8000);
            }
        }
    }
    return 0;
}
