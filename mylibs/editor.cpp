// The line editor: getstr reads one line with cursor moves, insert mode,
// word and line deletion, tabs, centring and word wrap; redrwstr redraws
// a line.  Cursor moves and partial redraws use ANSI sequences and are
// offered only to callers whose terminal takes them.
//
// Escape sequences written (besides the colours of attr):
//   ESC [ n D    cursor n columns left (Home, a shortened tail, the field)
//   ESC [ n C    cursor n columns right (End, word right, insert marker)
//   ESC [ D      cursor one column left
//   ESC [ C      cursor one column right
//   ESC [ K      erase to the end of the line (redraw, Ctrl-Y)
//   ESC [ s      save the cursor position (Ctrl-Y, insert marker)
//   ESC [ u      restore it
// Escape sequences read (the caller's keys, through key_sequence):
//   ESC [ C, ESC O C        Right          ESC [ D, ESC O D   Left
//   ESC [ 1 ~, ESC [ 7 ~, ESC [ H, ESC O H                    Home
//   ESC [ 4 ~, ESC [ 8 ~, ESC [ F, ESC O F                    End
//   ESC [ 2 ~    Insert               ESC [ 3 ~    Delete (under the cursor)
// every other sequence is read whole and does nothing.
#include <cstring>

#include "common/bounded.h"
#include "mylibs/keynames.h"
#include "mylibs/keys_internal.h"
#include "mylibs/bbsio.h"

namespace {

// The finished line goes through stripattr, whose callers keep to 81
// characters; a larger maxlen is taken as 81 so no buffer is overrun.
constexpr int kMaxLen = 81;
constexpr uint8_t kBar = 0x1F;        // bright white on blue
constexpr uint8_t kHighlight = 0x71;  // blue on white
constexpr unsigned char kMarker = 0xB0;

bool ansi() { return (user_misc & UM_ANSI) != 0; }
int to_upper(int k) { return (k >= 'a' && k <= 'z') ? k - 32 : k; }
int to_lower(int k) { return (k >= 'A' && k <= 'Z') ? k + 32 : k; }
bool word_start(char before) { return before == ' ' || before == '-' || before == '.' || before == '_'; }

void line_end() {
    outchar('\r');
    outchar('\n');
}

void backspaces(int n) {
    for (int k = 0; k < n; k++) outchar('\b');
}

void spaces(int n) {
    for (int k = 0; k < n; k++) outchar(' ');
}

void erase_chars(int n) {
    for (int k = 0; k < n; k++) bputs("\b \b");
}

class LineEditor {
public:
    LineEditor(char* out, int maxlen, uint16_t mode) : out_(out), max_(maxlen), mode_(mode) {}
    int run();

private:
    char s_[257] = {0};
    char* out_;
    int max_;
    uint16_t mode_;
    int i_ = 0, l_ = 0;
    bool ins_ = false;
    uint8_t atr_ = 0;
    int result_ = -1;  // set when a key finishes the line

    void start();
    void autoclear();
    void key(unsigned char k);
    void finish();

    void shift_right();
    void insert_step();
    void tail_left(int from, int n);
    void typed(unsigned char k);
    void word_wrap(unsigned char k);
    void complete_full_line();
    void centre();
    void escape();

    void ctrl_a();
    void ctrl_g();
    void backspace();
    void tab();
    void del_word_right();
    void del_word_left();
    void word_right();
    void word_left();
    void erase_line();
    void toggle_insert();
    void del_char();
    void del_under_cursor();
    void home();
    void end();
    void left();
    void right();
    void redraw() { redrwstr(s_, i_, l_, 0); }
};

void LineEditor::start() {
    if ((mode_ & K_LINE) && ansi()) {
        attr(kBar);
        spaces(max_);
        bprintf("\033[%dD", max_);
    }
    copy_prefix(s_, sizeof s_, wordwrap, static_cast<size_t>(max_));
    wordwrap[0] = 0;
    if (mode_ & K_PRESET) {
        size_t have = strlen(s_);
        copy_prefix(s_ + have, sizeof s_ - have, out_, static_cast<size_t>(max_) - have);
    }
    atr_ = curatr;
    int len = static_cast<int>(strlen(s_));
    if ((mode_ & K_AUTOCLEAR) && len) attr(kHighlight);
    rputs(s_);
    if ((mode_ & K_PRESET) && !(mode_ & (K_LINE | K_AUTOCLEAR)) && ansi()) bputs("\033[K");
    i_ = l_ = len;
    if ((mode_ & K_AUTOCLEAR) && len) autoclear();
}

// Text shown at the start goes at the first printable key or DEL; any
// other key keeps it (shown again in the normal attribute).
void LineEditor::autoclear() {
    unsigned char k = static_cast<unsigned char>(getkey(mode_));
    attr(atr_);
    if ((k >= 32 && k <= 126) || k == 127) {
        erase_chars(l_);
        i_ = l_ = 0;
    } else {
        backspaces(l_);
        rputs(s_);
        i_ = l_;
    }
    if (k != ' ' && k != '\t') ungetkey(static_cast<char>(k));
}

int LineEditor::run() {
    start();
    for (;;) {
        unsigned char k = static_cast<unsigned char>(getkey(mode_ | K_INEDITOR));
        if (k == '\r' || aborted) break;
        key(k);
        if (result_ >= 0) return result_;
        if (i_ > l_) l_ = i_;
        if ((mode_ & K_EXITEMPTY) && l_ == 0) return 0;
    }
    finish();
    return result_;
}

void LineEditor::key(unsigned char k) {
    switch (k) {
    case kKeyAttrCode: ctrl_a(); break;
    case kKeyHome: home(); break;
    case kKeyDelWordRight: del_word_right(); break;
    case kKeyEnd: end(); break;
    case kKeyRight:
        if (ansi()) right();
        break;
    case kKeyBell: ctrl_g(); break;
    case kKeyBackspace: backspace(); break;
    case kKeyTab: tab(); break;
    case kKeyWordRight:
        if (ansi()) word_right();
        break;
    case kKeyRedraw: redraw(); break;
    case kKeyCentre: centre(); break;
    case kKeyDelWordLeft: del_word_left(); break;
    case kKeyEraseLine: erase_line(); break;
    case kKeyEraseToEnd:
        if (ansi()) {
            bputs("\033[s\033[K\033[u");
            l_ = i_;
        }
        break;
    case kKeyEscape: escape(); break;
    case kKeyWordLeft:
        if (ansi()) word_left();
        break;
    case kKeyLeft:
        if (ansi()) left();
        break;
    case kKeyInsert:
        if (ansi()) toggle_insert();
        break;
    case kKeyDelete: del_char(); break;
    default: typed(k); break;
    }
}

void LineEditor::home() {
    if (ansi() && i_ > 0) {
        bprintf("\033[%dD", i_);
        i_ = 0;
    }
}

void LineEditor::end() {
    if (ansi() && i_ < l_) {
        bprintf("\033[%dC", l_ - i_);
        i_ = l_;
    }
}

// The insert step: room for one byte at the cursor (a full line loses its
// last byte).
void LineEditor::shift_right() {
    // Inserting at the end opens a blank cell, so the echoed tail is one
    // space (overwritten by the key) and the cursor comes back to it.
    if (i_ == l_ && i_ < static_cast<int>(sizeof s_) - 1) s_[i_] = ' ';
    if (l_ < max_) l_++;
    for (int k = l_ - 1; k > i_; k--) s_[k] = s_[k - 1];
}

// Shift right, then show the moved tail and come back to the cursor.
void LineEditor::insert_step() {
    shift_right();
    rprintf("%.*s", l_ - i_, s_ + i_);
    rprintf("\033[%dD", l_ - i_);
}

// Moves the bytes from `from` to the end left by n, writing each, blanks
// the n freed cells and comes back to the cursor.
void LineEditor::tail_left(int from, int n) {
    for (int k = from; k < l_; k++) {
        s_[k - n] = s_[k];
        outchar(s_[k - n]);
    }
    spaces(n);
    bprintf("\033[%dD", l_ - i_);
    l_ -= n;
}

void LineEditor::ctrl_a() {
    if (!(mode_ & K_MSGTEXT) || i_ > max_ - 3) return;
    if (ins_) {
        insert_step();
        if (i_ == max_ - 1) ins_ = false;
    }
    s_[i_] = 1;
    outchar(1);
    i_++;
}

void LineEditor::ctrl_g() {
    if (!(mode_ & K_MSGTEXT)) return;
    if (ins_) {
        shift_right();
        if (i_ == max_ - 1) ins_ = false;
    }
    if (i_ < max_) {
        s_[i_] = 7;
        outchar(7);
        i_++;
    }
}

void LineEditor::backspace() {
    if (i_ <= 0) return;
    bool at_end = i_ == l_;
    i_--;
    l_--;
    if (at_end) {
        bputs("\b \b");
        return;
    }
    outchar('\b');
    for (int k = i_; k < l_; k++) {
        s_[k] = s_[k + 1];
        outchar(s_[k]);
    }
    outchar(' ');
    bprintf("\033[%dD", l_ - i_ + 1);
}

// Delete.  At the end of the line there is nothing to delete forward, and
// DEL is what the Backspace key of most terminals sends: it erases the
// byte before the cursor there.
void LineEditor::del_char() {
    if (i_ >= l_)
        backspace();
    else
        del_under_cursor();
}

void LineEditor::del_under_cursor() {
    if (i_ >= l_) return;
    l_--;
    for (int k = i_; k < l_; k++) {
        s_[k] = s_[k + 1];
        outchar(s_[k]);
    }
    outchar(' ');
    bprintf("\033[%dD", l_ - i_ + 1);
}

// Spaces up to the next stop (every four positions).
void LineEditor::tab() {
    auto one_space = [this] {
        if (ins_) {
            shift_right();
            if (i_ == max_ - 1) ins_ = false;
        }
        s_[i_] = ' ';
        outchar(' ');
        i_++;
    };
    if (i_ % 4 == 0 && i_ < max_) one_space();
    while (i_ < max_ && i_ % 4 != 0) one_space();
    if (ins_) redraw();
}

void LineEditor::del_word_right() {
    if (i_ >= l_) return;
    int j = i_;
    while (j < l_ && s_[j] != ' ') {
        outchar(' ');
        j++;
    }
    while (j < l_ && s_[j] == ' ') {
        outchar(' ');
        j++;
    }
    int n = j - i_;
    bprintf("\033[%dD", n);
    tail_left(j, n);
}

void LineEditor::del_word_left() {
    if (i_ == l_) {
        while (i_ > 0 && s_[i_ - 1] == ' ') {
            bputs("\b \b");
            i_--;
            l_--;
        }
        while (i_ > 0 && s_[i_ - 1] != ' ') {
            bputs("\b \b");
            i_--;
            l_--;
        }
        return;
    }
    int old = i_;
    while (i_ > 0 && s_[i_ - 1] == ' ') {
        outchar('\b');
        i_--;
    }
    while (i_ > 0 && s_[i_ - 1] != ' ') {
        outchar('\b');
        i_--;
    }
    tail_left(old, old - i_);
}

void LineEditor::word_right() {
    if (i_ >= l_) return;
    int j = i_;
    while (j < l_ && s_[j] != ' ') j++;
    while (j < l_ && s_[j] == ' ') j++;
    bprintf("\033[%dC", j - i_);
    i_ = j;
}

void LineEditor::word_left() {
    if (i_ <= 0) return;
    int j = i_;
    while (j > 0 && s_[j - 1] == ' ') j--;
    while (j > 0 && s_[j - 1] != ' ') j--;
    bprintf("\033[%dD", i_ - j);
    i_ = j;
}

void LineEditor::erase_line() {
    spaces(l_ - i_);
    erase_chars(l_);
    i_ = l_ = 0;
}

void LineEditor::left() {
    if (i_ <= 0) return;
    bputs("\033[D");
    i_--;
}

void LineEditor::right() {
    if (i_ >= l_) return;
    bputs("\033[C");
    i_++;
}

// Insert mode shows a blinking marker at the right edge of the screen.
void LineEditor::toggle_insert() {
    if (ins_) {
        ins_ = false;
        redraw();
        return;
    }
    if (i_ >= l_) return;
    ins_ = true;
    uint8_t was = curatr;
    bprintf("\033[s\033[%dC", 80 - i_);
    attr(curatr | 0x88);
    outchar(static_cast<char>(kMarker));
    attr(was);
    bputs("\033[u");
}

void LineEditor::typed(unsigned char k) {
    if ((mode_ & K_WORDWRAP) && i_ == max_ && k >= 32 && !ins_) {
        word_wrap(k);
        return;
    }
    if (i_ >= max_ || k < 32) return;
    if (mode_ & K_WORDCAPS) {
        k = static_cast<unsigned char>((i_ == 0 || word_start(s_[i_ - 1])) ? to_upper(k) : to_lower(k));
    }
    if (ins_) {
        insert_step();
        if (i_ == max_ - 1) {
            bputs("  \b\b");
            ins_ = false;
        }
    }
    s_[i_] = static_cast<char>(k);
    outchar(static_cast<char>(k));
    i_++;
}

// The full line goes to the caller as it is.
void LineEditor::complete_full_line() {
    s_[l_] = 0;
    copy_bounded(out_, static_cast<size_t>(max_) + 1, s_);
    if (stripattr(out_)) redrwstr(out_, i_, l_, K_MSGTEXT);
    line_end();
    result_ = max_;
}

// A key past the end of a full line: the last partial word moves to the
// next line (through `wordwrap`), unless it would be more than half a line.
void LineEditor::word_wrap(unsigned char k) {
    if (k == ' ') {
        complete_full_line();
        return;
    }
    int x = max_ - 1;
    while (x > 0 && s_[x] != ' ') x--;
    if (x < max_ / 2) {
        wordwrap[0] = static_cast<char>(k);
        wordwrap[1] = 0;
        complete_full_line();
        return;
    }
    copy_prefix(wordwrap, sizeof wordwrap, s_ + x + 1, static_cast<size_t>(max_ - x - 1));
    char key_text[2] = {static_cast<char>(k), 0};
    append_field(wordwrap, key_text);
    erase_chars(max_ - x);
    s_[x] = 0;
    copy_bounded(out_, static_cast<size_t>(max_) + 1, s_);
    if (stripattr(out_)) redrwstr(out_, x, x, mode_);
    line_end();
    result_ = x;
}

void LineEditor::centre() {
    s_[l_] = 0;
    int pad = (max_ - static_cast<int>(bstrlen(s_))) / 2;
    if (pad < 0) pad = 0;
    char centred[sizeof s_ + kMaxLen];
    memset(centred, ' ', static_cast<size_t>(pad));
    copy_bounded(centred + pad, sizeof centred - static_cast<size_t>(pad), s_);
    // Padding by visible length can make a line with codes longer than
    // the field: it is cut to what the caller's buffer holds.
    copy_bounded(out_, static_cast<size_t>(max_) + 1, centred);
    l_ = static_cast<int>(strlen(out_));
    if (mode_ & K_MSGTEXT) {
        redrwstr(out_, i_, l_, K_MSGTEXT);
    } else {
        for (int k = 0; k < i_; k++) bputs("\b");
        bputs(out_);
        if (mode_ & K_LINE) attr(7);
    }
    line_end();
    result_ = l_;
}

// Cursor and editing keys of a remote terminal arrive as escape sequences
// (the list at the top) and act for ANSI callers as the control keys of
// the same names; the VT Delete deletes under the cursor only (DEL at the
// end of a line is Backspace, a forward delete there has nothing to
// delete).  Every other sequence, and every sequence of a caller without
// ANSI (whose terminal may send them all the same), is read whole and
// dropped.  A byte that follows the Escape without starting one is typed.
void LineEditor::escape() {
    CtlSeq s = key_sequence();
    if (!ansi()) return;
    if (s.cursor('C'))
        right();
    else if (s.cursor('D'))
        left();
    else if (s.vt_key(1) || s.vt_key(7) || s.cursor('H'))
        home();
    else if (s.vt_key(4) || s.vt_key(8) || s.cursor('F'))
        end();
    else if (s.vt_key(2))
        toggle_insert();
    else if (s.vt_key(3))
        del_under_cursor();
}

void LineEditor::finish() {
    if (i_ > l_) l_ = i_;
    s_[l_] = 0;
    bool was_aborted = aborted != 0;
    if (!was_aborted) {
        copy_bounded(out_, static_cast<size_t>(max_) + 1, s_);
        if (stripattr(out_) || ins_) redrwstr(out_, i_, l_, K_MSGTEXT);
    } else {
        l_ = 0;
    }
    if (mode_ & K_LINE) attr(7);
    if (!(mode_ & K_NOLINEEND)) {
        outchar('\r');
        if (!((mode_ & K_MSGTEXT) && was_aborted)) outchar('\n');
    }
    result_ = l_;
}

}  // namespace

int getstr(char* str, int maxlen, uint16_t mode) {
    if (maxlen < 0) maxlen = 0;
    if (maxlen > kMaxLen) maxlen = kMaxLen;
    LineEditor editor(str, maxlen, mode);
    return editor.run();
}

void redrwstr(char* text, int i, int l, uint16_t mode) {
    char buf[257];
    if (l < 0) l = 0;
    if (l > static_cast<int>(sizeof buf) - 1) l = static_cast<int>(sizeof buf) - 1;
    format_bounded(buf, sizeof buf, "%-*.*s", l, l, text);
    backspaces(i);
    if (mode & K_MSGTEXT)
        bputs(buf);
    else
        rputs(buf);
    if (ansi()) {
        bputs("\033[K");
        if (i < l) bprintf("\033[%dD", l - i);
    } else {
        int n = 79 - l;
        spaces(n);
        backspaces(n);
    }
}
