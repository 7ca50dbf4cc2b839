// The grammar of a terminal's control sequences and the waits that end
// them, for every key reader (the door's and the local console's), so that
// a cursor key, a function key or a terminal's answer (device attributes,
// cursor position, window size) is one key press, of whatever length, and
// none of its bytes is ever taken as a typed key:
//   CSI  ESC [  parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F,
//               one final byte 0x40-0x7E
//   SS3  ESC O  one final byte 0x40-0x7E (F1-F4, cursor keys in application
//               mode); parameter bytes before it (ESC O 2 P, an old
//               terminal's Shift-F1) are read as part of it
// A sequence also ends when its bytes stop coming and at a byte that
// belongs to no sequence, which the reader hands back to be read as a key
// of its own.
//
// Time: the Escape key answers after a short wait, but a terminal's answer
// can arrive split over a slow link, so once ESC [ or ESC O has come the
// wait for each next byte is long.  One sequence lasts kCtlSeqMaxMs at
// most, so that bytes that never end one (a broken terminal, a hostile
// caller) cannot keep a reader in it.  Two things follow a sequence
// (CtlSeqAfter): a [ or O that comes after a lone Escape's short wait but
// within the long one still opens that Escape's sequence; and the rest of
// a sequence cut off by the bound (its parameter, intermediate and final
// bytes, while they keep coming within the long wait) is dropped as it
// arrives, so that it neither picks nor types anything.
#pragma once

#include <cstdint>

// After a lone Escape: two timer ticks of 55 ms.
constexpr int kCtlSeqLoneWaitMs = 110;
// Between the bytes of a sequence once ESC [ or ESC O has come.
constexpr int kCtlSeqWaitMs = 1000;
// One sequence, from its Escape to its last byte.
constexpr int kCtlSeqMaxMs = 3000;

enum class CtlSeqKind {
    Lone,   // nothing followed the Escape: the Escape key itself
    Csi,    // ESC [ ...
    Ss3,    // ESC O x
    Other,  // ESC and a byte that starts no sequence (handed back)
};

struct CtlSeq {
    CtlSeqKind kind = CtlSeqKind::Lone;
    int final = -1;      // the final byte; -1 when cut off or none
    bool bare = true;    // a CSI without parameter or intermediate bytes
    int stray = -1;      // a byte that is no part of the sequence, to be read next
    int param = -1;      // a CSI's one parameter when it is digits only, else -1
    bool overlong = false;  // cut off by kCtlSeqMaxMs (set by the byte source's owner)

    // ESC [ x or ESC O x: the plain form of a cursor key (x one of A-D).
    bool cursor(char x) const {
        return final == x && (kind == CtlSeqKind::Ss3 || (kind == CtlSeqKind::Csi && bare));
    }
    // ESC [ n ~: a VT editing key (1 Home, 2 Insert, 3 Delete, 4 End ...).
    bool vt_key(int n) const { return kind == CtlSeqKind::Csi && final == '~' && param == n; }
    // Ended by its final byte: a key press of a working terminal.
    bool whole() const { return kind == CtlSeqKind::Lone || kind == CtlSeqKind::Other || final >= 0 || stray >= 0; }
};

inline bool ctlseq_final(int b) { return b >= 0x40 && b <= 0x7E; }
inline bool ctlseq_inner(int b) { return b >= 0x20 && b <= 0x3F; }  // parameter or intermediate
// SS3 has no intermediate bytes: a space after ESC O is typed.
inline bool ctlseq_inner_of(CtlSeqKind kind, int b) {
    return kind == CtlSeqKind::Csi ? ctlseq_inner(b) : (b >= 0x30 && b <= 0x3F);
}

// How long to wait for the next byte of a sequence whose Escape came at
// escape_ms: the short wait right after the Escape, the long one once the
// sequence has started, never past the bound.  0 when the bound is reached.
inline int64_t ctlseq_wait_ms(bool started, int64_t now_ms, int64_t escape_ms) {
    int64_t wait = started ? kCtlSeqWaitMs : kCtlSeqLoneWaitMs;
    int64_t left = escape_ms + kCtlSeqMaxMs - now_ms;
    if (left < 0) left = 0;
    return wait < left ? wait : left;
}

// Reads the rest of a sequence whose Escape has been read.  next(started)
// gives the next byte (0-255) when it comes within its wait (short while
// started is false, right after the Escape), else -1.
template <class NextByte>
CtlSeq read_ctlseq(NextByte next) {
    CtlSeq s;
    int b = next(false);
    if (b < 0) return s;
    if (b != '[' && b != 'O') {
        s.kind = CtlSeqKind::Other;
        s.stray = b;
        return s;
    }
    s.kind = b == '[' ? CtlSeqKind::Csi : CtlSeqKind::Ss3;
    bool digits_only = true;
    for (;;) {
        b = next(true);
        if (b < 0) return s;  // cut off: its bytes stopped coming
        if (ctlseq_final(b)) {
            s.final = b;
            return s;
        }
        if (!ctlseq_inner_of(s.kind, b)) {
            s.stray = b;
            return s;
        }
        s.bare = false;
        digits_only = digits_only && b >= '0' && b <= '9';
        if (!digits_only || s.kind != CtlSeqKind::Csi)
            s.param = -1;
        else if (s.param < 10000)
            s.param = (s.param < 0 ? 0 : s.param * 10) + (b - '0');
    }
}

// What comes after a sequence: the late start of a lone Escape's sequence
// and the dropped rest of an overlong one (see the top).
class CtlSeqAfter {
public:
    enum Verdict {
        Key,    // a key of its own
        Drop,   // the rest of an overlong sequence
        Start,  // the [ or O of the last lone Escape: read its sequence
    };

    // Records how a sequence whose Escape came at escape_ms ended, at now_ms.
    void ended(const CtlSeq& s, int64_t escape_ms, int64_t now_ms) {
        *this = CtlSeqAfter{};
        if (s.kind == CtlSeqKind::Lone) {
            lone_ = true;
            escape_ms_ = escape_ms;
        } else if (s.overlong) {
            tail_ = s.kind;
            last_ms_ = now_ms;
        }
    }

    // What a byte that arrived at now_ms is.  Start leaves the Escape's time
    // in escape_ms, for the bound of the sequence it opens.
    Verdict take(int b, int64_t now_ms, int64_t* escape_ms) {
        CtlSeqAfter was = *this;
        *this = CtlSeqAfter{};
        if (was.lone_ && (b == '[' || b == 'O') && now_ms - was.escape_ms_ <= kCtlSeqWaitMs) {
            *escape_ms = was.escape_ms_;
            return Start;
        }
        if (was.tail_ != CtlSeqKind::Lone && now_ms - was.last_ms_ <= kCtlSeqWaitMs) {
            if (ctlseq_inner_of(was.tail_, b)) {
                *this = was;
                last_ms_ = now_ms;
                return Drop;
            }
            if (ctlseq_final(b)) return Drop;
        }
        return Key;
    }

    bool idle() const { return !lone_ && !dropping(); }
    // The rest of an overlong sequence may still be coming.
    bool dropping() const { return tail_ != CtlSeqKind::Lone; }

private:
    bool lone_ = false;
    int64_t escape_ms_ = 0;
    CtlSeqKind tail_ = CtlSeqKind::Lone;  // Csi or Ss3 while an overlong one's rest may come
    int64_t last_ms_ = 0;
};
