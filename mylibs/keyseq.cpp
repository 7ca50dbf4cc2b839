// The rest of a terminal key's control sequence after its Escape, read by
// the one grammar of common/ctlseq.h for every reader of the caller's keys:
// the command keys and numbers, yes/no, the pause prompt, the line editor
// and the node-message screen.  A cursor or function key, or a terminal's
// answer of any length, is one key press: none of its bytes picks a
// command (ESC [ D, the Left key, is not the D command) or lands in a line.
// While a sequence is read the caller's limits still hold (the time limit
// and the inactivity limit end the run from here; a hang-up ends the
// sequence and the next key read ends the run), and one sequence lasts
// kCtlSeqMaxMs at most.
#include <utility>

#include "mylibs/keys_internal.h"
#include "mylibs/bbsio.h"

namespace {

CtlSeqAfter after;
// A sequence whose [ or O came late (CtlSeqAfter::Start): that byte, for
// the sequence reader to take first, and its Escape's time.  Kept here
// rather than in the key ring, where a key reader that hands the Escape
// back (the editor's first key) would put it behind the [.
int late_byte = -1;
int64_t late_escape_ms = -1;
// The last sequence was no key press of a working terminal (cut off by
// silence or by the bound): the inactivity clock is not set back by it.
bool not_a_key_press = false;

// Reads the bytes of one sequence whose Escape came at escape_ms.
struct SequenceBytes {
    int64_t escape_ms;
    bool bound_reached = false;
    bool caller_gone = false;

    // The next byte when it comes within its wait, else -1.  Bytes are
    // taken as they come: a hot key or Ctrl-C that ends a sequence is
    // handed back and served once, by the key read that takes it.
    int operator()(bool started) {
        if (late_byte >= 0) return std::exchange(late_byte, -1);
        int64_t until = host_now_ms() + ctlseq_wait_ms(started, host_now_ms(), escape_ms);
        for (;;) {
            int k = poll_key();
            if (k < 0) caller_gone = true;
            if (k != 0) return k;
            watch_limits();
            int64_t left = until - host_now_ms();
            if (left <= 0) {
                bound_reached = host_now_ms() - escape_ms >= kCtlSeqMaxMs;
                return -1;
            }
            host_wait_input(static_cast<int>(left < kTickMs ? left : kTickMs));
        }
    }
};

}  // namespace

CtlSeq key_sequence() {
    SequenceBytes bytes{late_escape_ms >= 0 ? late_escape_ms : host_now_ms()};
    late_escape_ms = -1;
    CtlSeq s = read_ctlseq([&bytes](bool started) { return bytes(started); });
    s.overlong = bytes.bound_reached && s.kind != CtlSeqKind::Lone;
    if (s.stray >= 0) ungetkey(static_cast<char>(s.stray));
    after.ended(s, bytes.escape_ms, host_now_ms());
    not_a_key_press = !s.whole() && !bytes.caller_gone;
    return s;
}

void drop_key_sequence() { key_sequence(); }

int sequence_filter(int key) {
    if (after.idle()) return key;
    int64_t escape_ms = 0;
    switch (after.take(key, host_now_ms(), &escape_ms)) {
    case CtlSeqAfter::Key: return key;
    case CtlSeqAfter::Drop: return 0;
    case CtlSeqAfter::Start: break;
    }
    // The key reader gets the Escape again and calls the sequence reader,
    // which takes the late byte first.
    late_byte = key;
    late_escape_ms = escape_ms;
    return 27;
}

bool sequence_keeps_idle_clock() {
    bool keep = not_a_key_press || after.dropping();
    not_a_key_press = false;
    return keep;
}

void key_sequence_reset() {
    after = CtlSeqAfter{};
    late_byte = -1;
    late_escape_ms = -1;
    not_a_key_press = false;
}
