// Caller output: one byte at a time to the caller, with the line counter
// and paging, the copy of the current screen line, the tracked output
// column, bputs/rputs and their formatted forms, visible length and the
// removal of attribute codes the editor does not keep.
#include <cstdarg>

#include "common/bounded.h"
#include "mylibs/bbsio.h"

namespace {

constexpr int16_t kLineCopy = 512;   // bytes of lbuf before it starts again
constexpr int kMaxColumn = 32767;

// Column of the caller's cursor (1-based) as far as the bytes written tell.
// The door's own control sequences (colours, cursor moves: ESC [ ... and a
// final byte) take no column.
int out_col = 1;
unsigned long out_count = 0;  // bytes written, wrapping
enum class SeqState { None, Escape, Csi } out_seq = SeqState::None;

// True while b belongs to a control sequence.
bool in_sequence(unsigned char b) {
    switch (out_seq) {
    case SeqState::Escape:
        out_seq = b == '[' ? SeqState::Csi : SeqState::None;
        return true;
    case SeqState::Csi:
        if (b < 0x20 || b > 0x3F) out_seq = SeqState::None;
        return true;
    case SeqState::None:
        if (b != 27) return false;
        out_seq = SeqState::Escape;
        return true;
    }
    return false;
}

void track_column(unsigned char b) {
    if (in_sequence(b)) return;
    if (b == '\r' || b == '\f') {
        out_col = 1;
    } else if (b == '\b') {
        if (out_col > 1) out_col--;
    } else if ((b >= 32 && b != 127) && out_col < kMaxColumn) {
        out_col++;
    }
}

// Screens shorter than two lines cannot hold a text line and the prompt:
// paging is off for them (the prompt would page itself forever).
bool paging_on() { return user_rows >= 2; }

void count_line() {
    if (lncntr < INT8_MAX) lncntr++;
}

void keep_in_line_copy(char ch) {
    if (lbuflen <= 0) {
        lbuflen = 0;
        latr = curatr;
    }
    if (lbuflen >= kLineCopy) lbuflen = 0;
    lbuf[lbuflen++] = ch;
    lbuf[lbuflen] = 0;
}

// A Ctrl-C signal is noticed between bytes of bputs, as the break
// handler of a machine with a keyboard interrupt would set it.
void take_break() {
    if (host_take_break()) cbreakh();
}

}  // namespace

int output_column() { return out_col; }
unsigned long output_count() { return out_count; }
void output_column_reset() {
    out_col = 1;
    out_seq = SeqState::None;
}

void outchar(char ch) {
    unsigned char b = static_cast<unsigned char>(ch);
    host_out_byte(b);
    out_count++;
    track_column(b);
    switch (b) {
    case '\n':
        count_line();
        lbuflen = 0;
        tos = 0;
        break;
    case '\f':
        if (lncntr > 1) {
            lncntr = 0;
            outchar('\r');
            outchar('\n');
            pause();
        }
        lncntr = 0;
        lbuflen = 0;
        tos = 1;
        break;
    case '\b':
        if (lbuflen > 0) lbuflen--;
        break;
    default:
        keep_in_line_copy(ch);
        break;
    }
    if (paging_on() && lncntr == user_rows - 1) {
        lncntr = 0;
        pause();
    }
}

void bputs(const char* text) {
    for (const char* p = text; *p; p++) {
        take_break();
        if (aborted) return;
        if (*p == 1) {
            char code = *++p;
            if (!code) return;
            ctrl_a(code);
            if (code == 'Z') return;
            continue;
        }
        outchar(*p);
    }
}

void rputs(const char* text) {
    for (const char* p = text; *p; p++) outchar(*p);
}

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

uint16_t bstrlen(const char* text) {
    uint16_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        if (*p == 1) {
            if (!*++p) break;
            continue;
        }
        if (*p == '\r' || *p == '\n' || *p == '\f') continue;
        if (n < UINT16_MAX) n++;
    }
    return n;
}

// The codes the line editor keeps in a finished line: colours, intensity,
// blink, normal, clear screen, pause and the line-counter reset.
uint8_t stripattr(char* text) {
    static const char kKept[] = "-01234567BCGHIKLMNPQRWY_";
    unsigned count = 0;
    size_t out = 0;
    // Compacted in place: the result is never longer than the text, so a
    // text of any length is handled without a work buffer to overrun.
    for (size_t in = 0; text[in]; in++) {
        if (text[in] != 1) {
            text[out++] = text[in];
            continue;
        }
        count++;
        char code = text[in + 1];
        if (!code) break;
        in++;
        char up = (code >= 'a' && code <= 'z') ? static_cast<char>(code - 32) : code;
        if (memchr(kKept, up, sizeof kKept - 1)) {
            text[out++] = 1;
            text[out++] = code;
        }
    }
    text[out] = 0;
    return static_cast<uint8_t>(count > 255 ? 255 : count);
}
