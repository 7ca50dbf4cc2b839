// The rest of a terminal key's control sequence after its Escape, read by
// the one grammar of common/ctlseq.h for every reader of the caller's keys:
// the command keys and numbers, yes/no, the pause prompt, the line editor
// and the node-message screen.  A cursor or function key, or a terminal's
// answer of any length, is one key press: none of its bytes picks a
// command (ESC [ D, the Left key, is not the D command) or lands in a line.
#include "mylibs/keys_internal.h"
#include "mylibs/bbsio.h"

namespace {

constexpr int kWaitTicks = 2;  // a sequence's bytes come in one piece

// The next byte when it is there within the wait, else -1.  Bytes are
// taken as they come: a hot key or Ctrl-C that ends a sequence is handed
// back and served once, by the key read that takes it.  A caller who is
// gone ends the sequence, and the next key read ends the program.
int byte_soon() {
    for (int t = 0; t <= kWaitTicks; t++) {
        int k = poll_key();
        if (k != 0) return k;
        if (t < kWaitTicks) host_wait_input(kTickMs);
    }
    return -1;
}

}  // namespace

CtlSeq key_sequence() {
    CtlSeq s = read_ctlseq(byte_soon);
    if (s.stray >= 0) ungetkey(static_cast<char>(s.stray));
    return s;
}

void drop_key_sequence() { key_sequence(); }
