// The grammar of a terminal's control sequences, read after an Escape by
// every key reader (the door's and the local console's), so that a cursor
// key, a function key or a terminal's answer (device attributes, cursor
// position, window size) is one key press, of whatever length, and none of
// its bytes is ever taken as a typed key:
//   CSI  ESC [  parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F,
//               one final byte 0x40-0x7E
//   SS3  ESC O  one final byte 0x40-0x7E (F1-F4, cursor keys in application
//               mode); parameter bytes before it (ESC O 2 P, an old
//               terminal's Shift-F1) are read as part of it
// A sequence also ends when its bytes stop coming (the byte source gives
// -1 after its short wait) and at a byte that belongs to no sequence,
// which the reader hands back to be read as a key of its own.
#pragma once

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

    // ESC [ x or ESC O x: the plain form of a cursor key (x one of A-D).
    bool cursor(char x) const {
        return final == x && (kind == CtlSeqKind::Ss3 || (kind == CtlSeqKind::Csi && bare));
    }
};

inline bool ctlseq_final(int b) { return b >= 0x40 && b <= 0x7E; }
inline bool ctlseq_inner(int b) { return b >= 0x20 && b <= 0x3F; }  // parameter or intermediate

// Reads the rest of a sequence whose Escape has been read.  next() gives the
// next byte (0-255) when it comes within a short wait, else -1.
template <class NextByte>
CtlSeq read_ctlseq(NextByte next) {
    CtlSeq s;
    int b = next();
    if (b < 0) return s;
    if (b != '[' && b != 'O') {
        s.kind = CtlSeqKind::Other;
        s.stray = b;
        return s;
    }
    s.kind = b == '[' ? CtlSeqKind::Csi : CtlSeqKind::Ss3;
    for (;;) {
        b = next();
        if (b < 0) return s;  // cut off: its bytes stopped coming
        if (ctlseq_final(b)) {
            s.final = b;
            return s;
        }
        // SS3 has no intermediate bytes: a space after ESC O is typed.
        bool inner = s.kind == CtlSeqKind::Csi ? ctlseq_inner(b) : (b >= 0x30 && b <= 0x3F);
        if (!inner) {
            s.stray = b;
            return s;
        }
        s.bare = false;
    }
}
