// The rest of a terminal key's escape sequence, dropped by the readers that
// take single keys (command keys, yes/no, the pause prompt): a cursor or
// function key must not pick a command with the letter its sequence ends in
// (ESC [ D, the Left key, is not the D command).
#include "mylibs/keys_internal.h"
#include "mylibs/xsdk.h"

namespace {

constexpr int kWaitTicks = 2;     // a sequence's bytes come in one piece
constexpr int kMaxSequence = 16;  // longest sequence dropped

// The next byte when it is there within the wait, else -1.  inkey(0)
// gives the rest of a tick away when nothing is waiting.
int byte_soon() {
    for (int t = 0; t < kWaitTicks; t++) {
        unsigned char k = static_cast<unsigned char>(inkey(0));
        if (k) return k;
    }
    return -1;
}

}  // namespace

void drop_key_sequence() {
    int k = byte_soon();
    if (k < 0) return;
    if (k == 'O') {
        // ESC O letter: keypad and function keys in application mode.
        int letter = byte_soon();
        if (letter >= 0 && !is_sequence_final(static_cast<unsigned char>(letter))) ungetkey(static_cast<char>(letter));
        return;
    }
    if (k != '[') {
        ungetkey(static_cast<char>(k));
        return;
    }
    // ESC [ parameter and intermediate bytes (space to '?'), then the final.
    for (int n = 0; n < kMaxSequence; n++) {
        k = byte_soon();
        if (k < 0 || is_sequence_final(static_cast<unsigned char>(k))) return;
        if (k < 0x20 || k > 0x3F) {
            ungetkey(static_cast<char>(k));
            return;
        }
    }
}
