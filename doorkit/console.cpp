// The door kit's local console, used in configuration mode only: formatted
// output with colour markup, repeated characters, boxes, cursor placement,
// single-key answers and line input.  Bytes go out through kit_console.out
// (standard output by default), keys come from kit_console.key (standard
// input in raw mode by default), so tests capture one and script the other.
//
// Escape sequences sent (ANSI, nothing else):
//   ESC [ 2 J ESC [ H     clear the screen, cursor to the top left
//                         (kit_console_clear, and when the console closes)
//   ESC [ row ; col H     place the cursor (kit_set_cursor, kit_draw_box)
//   ESC [ list m          colours, sent only when text is about to be shown
//                         in an attribute the terminal does not show yet;
//                         the list holds only what changed: 1 intensity,
//                         5 blink, 30-37 foreground, 40-47 background.  When
//                         intensity or blink must go off (or the terminal's
//                         colours are not known yet) it starts with 0, then
//                         names intensity and blink when on and always both
//                         colours: ESC [ 0 ; 1 ; 37 ; 40 m is bright white.
//   ESC [ 0 m             normal colours again when the console closes
// Every other byte is code page 437 text.  When the operator's terminal
// speaks UTF-8 (host_console_utf8) each such byte goes out as the UTF-8
// character of the glyph a DOS screen shows for it: frames, shading, and
// for bytes 1 to 31 and 127 their pictures (a colour value's Ctrl-A is the
// smiling face); only the controls the console itself sends, Backspace,
// line feed, carriage return and Escape, stay controls.  Otherwise every
// byte is written as it is.
//
// Keys read from standard input: the Backspace key of a POSIX terminal
// (DEL, 127) arrives as Backspace (8), and the escape sequences of cursor
// and function keys (and a terminal's answers) are swallowed whole, of any
// length, so that they neither pick a menu item nor land in a line; a lone
// Escape arrives as 27.
#include <cstdarg>
#include <cstring>
#include <string>
#include <utility>

#include "common/bounded.h"
#include "common/cp437.h"
#include "common/ctlseq.h"
#include "doorkit/kit.h"
#include "host/host.h"

namespace {

constexpr int kScreenRows = 25, kScreenColumns = 80;
constexpr int kBackspace = 8, kEnter = 13, kEscape = 27, kDelete = 127;

struct ConsoleState {
    bool open = false;
    bool ended = false;      // the keys have run out
    uint8_t attr = 7;        // the kit's current text attribute
    int shown = -1;          // attribute the terminal shows; -1 not known
    int pushed_key = -1;     // a byte read after a lone Escape
    CtlSeqAfter after;       // what follows the last sequence
    bool utf8 = false;       // text goes out as UTF-8 (see the top)
};
ConsoleState con;

// ---------------------------------------------------------------- the real console

void real_out(const char* bytes, int n) {
    if (n > 0) host_console_write(bytes, static_cast<size_t>(n));
}

// A byte from standard input, waiting without using the processor; -1 at
// the end of input, -2 when none came within wait_ms (< 0: as long as it
// takes).
int raw_byte(int64_t wait_ms) {
    int64_t until = host_now_ms() + wait_ms;
    for (;;) {
        int k = host_key();
        if (k >= 0) return k;
        if (k == HOST_EOF) return -1;
        if (wait_ms < 0) {
            host_wait_input(1000);
            continue;
        }
        int64_t left = until - host_now_ms();
        if (left <= 0) return -2;
        host_wait_input(static_cast<int>(left < 1000 ? left : 1000));
    }
}

// The key's sequence is read whole by the one grammar of all key readers
// and dropped; a byte that starts none follows the Escape, which is then
// a key of its own, as a lone Escape is.
// first: the byte after the Escape when it has been read already, else -1.
bool sequence_is_a_key(int64_t escape_ms, int first) {
    CtlSeq s = read_ctlseq([escape_ms, &first](bool started) {
        if (first >= 0) return std::exchange(first, -1);
        int b = raw_byte(ctlseq_wait_ms(started, host_now_ms(), escape_ms));
        return b < 0 ? -1 : b;
    });
    s.overlong = host_now_ms() - escape_ms >= kCtlSeqMaxMs && s.kind != CtlSeqKind::Lone && !s.whole();
    if (s.stray >= 0) con.pushed_key = s.stray;
    con.after.ended(s, escape_ms, host_now_ms());
    return s.kind == CtlSeqKind::Lone || s.kind == CtlSeqKind::Other;
}

int real_key() {
    for (;;) {
        int k;
        int64_t escape_ms = host_now_ms();
        if (con.pushed_key >= 0) {
            k = con.pushed_key;
            con.pushed_key = -1;
        } else {
            k = raw_byte(-1);
            if (k < 0) return -1;
            // The late [ or O of a lone Escape (already answered) opens its
            // sequence; the rest of an overlong one is dropped.
            switch (con.after.take(k, host_now_ms(), &escape_ms)) {
            case CtlSeqAfter::Key: escape_ms = host_now_ms(); break;
            case CtlSeqAfter::Drop: continue;
            case CtlSeqAfter::Start:
                // Its Escape was given already, as the key it seemed.
                sequence_is_a_key(escape_ms, k);
                continue;
            }
        }
        if (k == kDelete) return kBackspace;
        if (k != kEscape) return k;
        if (sequence_is_a_key(escape_ms, -1)) return kEscape;
    }
}

// ---------------------------------------------------------------- output

const int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour -> ANSI

bool is_console_control(unsigned char b) {
    return b == kBackspace || b == '\n' || b == kEnter || b == kEscape;
}

// Code page 437 bytes as UTF-8, in runs of a bounded buffer.
void put_utf8(const char* bytes, size_t n) {
    char run[1024];
    size_t used = 0;
    for (size_t i = 0; i < n; i++) {
        if (used + kCp437Utf8Max > sizeof run) {
            kit_console.out(run, static_cast<int>(used));
            used = 0;
        }
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (is_console_control(b))
            run[used++] = bytes[i];
        else
            used += cp437_glyph_utf8(b, run + used);
    }
    kit_console.out(run, static_cast<int>(used));
}

void put(const char* bytes, size_t n) {
    if (!con.open || n == 0 || kit_console.out == nullptr) return;
    if (con.utf8)
        put_utf8(bytes, n);
    else
        kit_console.out(bytes, static_cast<int>(n));
}

void put(const char* text) { put(text, strlen(text)); }

void append_code(std::string& seq, int code) {
    if (seq.size() > 2) seq += ';';
    seq += std::to_string(code);
}

// Brings the terminal to the kit's current attribute before text is shown.
void sync_attr() {
    int to = con.attr;
    if (con.shown == to) return;
    int from = con.shown;
    bool reset = from < 0 || ((from & 0x08) && !(to & 0x08)) || ((from & 0x80) && !(to & 0x80));
    std::string seq = "\033[";
    if (reset) append_code(seq, 0);
    if ((to & 0x08) && (reset || !(from & 0x08))) append_code(seq, 1);
    if ((to & 0x80) && (reset || !(from & 0x80))) append_code(seq, 5);
    if (reset || (to & 0x07) != (from & 0x07)) append_code(seq, 30 + kAnsiColour[to & 0x07]);
    if (reset || (to & 0x70) != (from & 0x70)) append_code(seq, 40 + kAnsiColour[(to >> 4) & 0x07]);
    seq += 'm';
    put(seq.data(), seq.size());
    con.shown = to;
}

void show(const char* text, size_t n) {
    if (n == 0) return;
    sync_attr();
    put(text, n);
}

// Shows formatted text: `colour words` and @attribute-byte are markup.
void show_markup(const char* text) {
    const char* run = text;
    const char* p = text;
    while (*p) {
        if (*p == '`') {
            show(run, static_cast<size_t>(p - run));
            const char* words = p + 1;
            const char* end = strchr(words, '`');
            if (end == nullptr) end = words + strlen(words);
            char list[512];
            copy_prefix(list, sizeof list, words, static_cast<size_t>(end - words));
            con.attr = kit_colour_config(list);
            p = *end ? end + 1 : end;
            run = p;
        } else if (*p == '@') {
            show(run, static_cast<size_t>(p - run));
            if (p[1] == '\0') return;  // no attribute byte follows
            con.attr = static_cast<uint8_t>(p[1]);
            p += 2;
            run = p;
        } else {
            p++;
        }
    }
    show(run, static_cast<size_t>(p - run));
}

bool positions_allowed() { return kit_control.user_ansi || kit_control.user_avatar; }

void cursor_to(std::string& out, int row, int column) {
    char seq[24];
    format_bounded(seq, sizeof seq, "\033[%d;%dH", row, column);
    out += seq;
}

// ---------------------------------------------------------------- input

int read_key() {
    if (!con.open || con.ended || kit_console.key == nullptr) return -1;
    int k = kit_console.key();
    if (k < 0 || k > 255) {
        con.ended = true;
        return -1;
    }
    return k;
}

int fold(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

}  // namespace

KitConsole kit_console = {real_out, real_key};

void kit_console_reset() {
    kit_console = KitConsole{real_out, real_key};
    con = ConsoleState{};
}

void kit_console_open() {
    if (con.open) return;
    con = ConsoleState{};
    con.open = true;
    con.utf8 = host_console_utf8() != 0;
    if (kit_console.key == real_key) host_terminal_start();
    // Only the real console is put right at exit: a test's capture may be
    // gone by then.
    if (kit_console.out == real_out) host_atexit(kit_console_close);
}

bool kit_console_is_open() { return con.open; }
bool kit_console_ended() { return con.ended; }

void kit_console_clear() { put("\033[2J\033[H"); }

void kit_console_close() {
    if (!con.open) return;
    put("\033[0m\033[2J\033[H");
    bool real = kit_console.key == real_key;
    con = ConsoleState{};
    if (real) host_terminal_restore();
}

int kit_printf(const char* fmt, ...) {
    // The work buffer: formatted output beyond it is cut.
    static char work[512];
    va_list ap;
    va_start(ap, fmt);
    int n = vformat_bounded(work, sizeof work, fmt, ap);
    va_end(ap);
    show_markup(work);
    return n;
}

void kit_disp_str(const char* text) {
    if (text) show(text, strlen(text));
}

void kit_repeat(char ch, uint8_t count) {
    std::string run(count, ch);
    show(run.data(), run.size());
}

int kit_get_key() {
    int k = read_key();
    return k < 0 ? 0 : k;
}

char kit_get_answer(const char* keys) {
    if (keys == nullptr || keys[0] == '\0') return '\0';
    for (;;) {
        int k = read_key();
        if (k < 0) return '\0';  // end of input: no answer
        if (k == 0) continue;
        for (const char* p = keys; *p; p++)
            if (fold(static_cast<unsigned char>(*p)) == fold(k)) return *p;
    }
}

// NUL, LF and Ctrl-Z are never taken into a line: a string cannot hold the
// first, and the others would break the line or end the file it is saved in.
void kit_input_str(char* buffer, int length, unsigned char lowest, unsigned char highest) {
    if (buffer == nullptr) return;
    char text[256];
    if (length < 0) length = 0;
    if (length > static_cast<int>(sizeof text) - 1) length = static_cast<int>(sizeof text) - 1;
    int n = 0;
    for (;;) {
        int k = read_key();
        if (k < 0) return;  // end of input: the setting stays as it was
        if (k == kEnter) {
            show("\n\r", 2);
            memcpy(buffer, text, static_cast<size_t>(n));
            buffer[n] = '\0';
            return;
        }
        if (k == kBackspace) {
            if (n > 0) {
                n--;
                show("\b \b", 3);
            }
            continue;
        }
        if (k == 0 || k == '\n' || k == 0x1A) continue;
        if (k >= lowest && k <= highest && n < length) {
            text[n++] = static_cast<char>(k);
            show(&text[n - 1], 1);
        }
    }
}

void kit_draw_box(int left, int top, int right, int bottom) {
    if (!positions_allowed()) return;
    if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows) return;
    if (right - left < 1 || bottom - top < 1) return;  // no room for a frame
    const unsigned char* b = kit_control.kit_box_chars;
    size_t inner = static_cast<size_t>(right - left - 1);
    std::string out;
    cursor_to(out, top, left);
    out += static_cast<char>(b[0]);
    out.append(inner, static_cast<char>(b[1]));
    out += static_cast<char>(b[2]);
    for (int row = top + 1; row < bottom; row++) {
        cursor_to(out, row, left);
        out += static_cast<char>(b[3]);
        out.append(inner, ' ');
        out += static_cast<char>(b[7]);
    }
    cursor_to(out, bottom, left);
    out += static_cast<char>(b[4]);
    out.append(inner, static_cast<char>(b[6]));
    out += static_cast<char>(b[5]);
    show(out.data(), out.size());
}

void kit_set_cursor(int row, int column) {
    if (!positions_allowed()) return;
    if (row < 1 || column < 1 || row > kScreenRows || column > kScreenColumns) return;
    std::string out;
    cursor_to(out, row, column);
    put(out.data(), out.size());
}
