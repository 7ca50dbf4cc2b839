// Text attributes as ANSI colour sequences, the Ctrl-A attribute codes,
// and the clear-screen operation.
//
// Escape sequences sent: ESC [ 0 m, ESC [ 5 m, ESC [ 1 m, ESC [ 3x m and
// ESC [ 4x m (colours), ESC [ n C (cursor right), ESC [ K
// (clear to end of line), ESC [ 2 J ESC [ H (clear the screen and, for a
// VT-style terminal, which does not on ESC [ 2 J, home the cursor).
#include "mylibs/bbsio.h"

namespace {

constexpr uint8_t kNormal = 0x07;
constexpr uint8_t kHigh = 0x08;
constexpr uint8_t kBlink = 0x80;

// ANSI colour digit for each PC colour number (the PC counts blue as 1,
// ANSI counts red as 1).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int fg(int a) { return a & 0x07; }
int bg(int a) { return (a >> 4) & 0x07; }

// A monochrome terminal shows white on black or black on white only.
uint8_t monochrome(uint8_t a) {
    int f = fg(a) ? 7 : 0;
    int b = bg(a) ? 7 : 0;
    if (f && b) f = 0;
    return static_cast<uint8_t>((a & (kHigh | kBlink)) | (b << 4) | f);
}

void set_foreground(uint8_t colour) { attr((curatr & 0xF8) | colour); }
void set_background(uint8_t bits) { attr((curatr & 0x8F) | bits); }

// Clear to end of line.  A terminal without ANSI gets spaces up to column
// 80 and as many backspaces.
void clear_to_eol() {
    if (user_misc & UM_ANSI) {
        bputs("\033[K");
        return;
    }
    int n = 80 - output_column();
    for (int k = 0; k < n; k++) outchar(' ');
    for (int k = 0; k < n; k++) outchar('\b');
}

void move_right(int n) {
    if (user_misc & UM_ANSI) {
        bprintf("\033[%uC", static_cast<unsigned>(n));
        return;
    }
    for (int k = 0; k < n; k++) outchar(' ');
}

}  // namespace

void attr(int atr) {
    if (!(user_misc & UM_ANSI) || aborted) return;
    uint8_t a = static_cast<uint8_t>(atr);
    if (!(user_misc & UM_COLOR)) a = monochrome(a);
    if (a == curatr) return;
    if (((curatr & kHigh) && !(a & kHigh)) || ((curatr & kBlink) && !(a & kBlink)) || a == kNormal) {
        bprintf("\033[0m");
        curatr = kNormal;
    }
    if (a == kNormal) return;
    if ((a & kBlink) && !(curatr & kBlink)) bprintf("\033[5m");
    if ((a & kHigh) && !(curatr & kHigh)) bprintf("\033[1m");
    if (fg(a) != fg(curatr)) bprintf("\033[3%dm", kAnsiColour[fg(a)]);
    if (bg(a) != bg(curatr)) bprintf("\033[4%dm", kAnsiColour[bg(a)]);
    curatr = a;
}

void ctrl_a(char code) {
    unsigned char c = static_cast<unsigned char>(code);
    if (c >= 127) {
        move_right(c - 127);
        return;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
    switch (c) {
    case 'K': set_foreground(0); break;
    case 'B': set_foreground(1); break;
    case 'G': set_foreground(2); break;
    case 'C': set_foreground(3); break;
    case 'R': set_foreground(4); break;
    case 'M': set_foreground(5); break;
    case 'Y': set_foreground(6); break;
    case 'W': set_foreground(7); break;
    case '0': set_background(0x00); break;
    case '1': set_background(0x40); break;
    case '2': set_background(0x20); break;
    case '3': set_background(0x60); break;
    case '4': set_background(0x10); break;
    case '5': set_background(0x50); break;
    case '6': set_background(0x30); break;
    case '7': set_background(0x70); break;
    case 'H': attr(curatr | kHigh); break;
    case 'I': attr(curatr | kBlink); break;
    case 'N': attr(kNormal); break;
    case '-':
        if (curatr & 0xF8) attr(kNormal);
        break;
    case '_':
        if (curatr & 0xF0) attr(kNormal);
        break;
    case 'L': cls(); break;
    case 'P': pause(); break;
    case 'Q': lncntr = 0; break;
    case ',': mswait(100); break;
    case ';': mswait(500); break;
    case '.': mswait(2000); break;
    case '>': clear_to_eol(); break;
    case '<': outchar('\b'); break;
    case '[': outchar('\r'); break;
    case ']': outchar('\n'); break;
    case 'A': outchar(1); break;
    case 'S': nodesync(); break;
    default: break;  // Z ends bputs; every other code does nothing
    }
}

void cls() {
    if (lncntr > 1 && !tos) {
        do {
            lncntr = 0;
            outchar('\r');
            outchar('\n');
            pause();
        } while (lncntr != 0 && !aborted);
    }
    if (user_misc & UM_ANSI) {
        // A VT-style terminal clears without moving the cursor home.
        bprintf("\033[2J\033[H");
    } else {
        // There is no local text screen to clear on this host.
        outchar('\f');
    }
    tos = 1;
    lncntr = 0;
}
