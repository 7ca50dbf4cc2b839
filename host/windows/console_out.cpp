// The local console's output (the configuration editor's screen) on a
// Windows console.  The console code speaks a few ANSI sequences: clear
// the screen, place the cursor, set colours.  On a console they are
// carried out here with the console API, the text between them written as
// it is: Wine's console on a Unix terminal hands such sequences to the
// terminal uninterpreted while counting their bytes as columns of its own
// screen, so every line with a colour wrapped early and a box placed by
// row and column fell apart.  The API is what any Windows console does
// itself.  Output that is no console (a pipe, a file) gets the bytes as
// they are.
#include "host/windows/winio.h"

namespace {

constexpr unsigned char kEscape = 27;
constexpr int kMaxParams = 16;
constexpr WORD kNormal = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
// ANSI colour number -> the console's colour bits (red, green and blue
// swap places between the two).
constexpr WORD kConsoleColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

enum class State { Text, Escape, Csi };

struct ConsoleWriter {
    HANDLE out = nullptr;
    State state = State::Text;
    int params[kMaxParams] = {0};
    int count = 0;        // parameters seen (the one being read included)
    bool other = false;   // a private or intermediate byte: not one of ours
    WORD attr = kNormal;

    void text(const char* p, size_t n) {
        DWORD put = 0;
        while (n > 0 && WriteFile(out, p, static_cast<DWORD>(n), &put, nullptr) && put > 0) {
            p += put;
            n -= put;
        }
    }

    CONSOLE_SCREEN_BUFFER_INFO info() {
        CONSOLE_SCREEN_BUFFER_INFO i{};
        GetConsoleScreenBufferInfo(out, &i);
        return i;
    }

    int param(int k, int fallback) const { return k < count && params[k] > 0 ? params[k] : fallback; }

    // ESC [ row ; column H: 1-based, within the visible window.
    void place() {
        CONSOLE_SCREEN_BUFFER_INFO i = info();
        SHORT row = static_cast<SHORT>(i.srWindow.Top + param(0, 1) - 1);
        SHORT col = static_cast<SHORT>(i.srWindow.Left + param(1, 1) - 1);
        if (row > i.srWindow.Bottom) row = i.srWindow.Bottom;
        if (col > i.srWindow.Right) col = i.srWindow.Right;
        SetConsoleCursorPosition(out, COORD{col, row});
    }

    void blank(COORD from, DWORD cells) {
        DWORD done = 0;
        FillConsoleOutputCharacterA(out, ' ', cells, from, &done);
        FillConsoleOutputAttribute(out, attr, cells, from, &done);
    }

    // ESC [ 2 J: the whole window blank, in the current colours.
    void clear() {
        CONSOLE_SCREEN_BUFFER_INFO i = info();
        SHORT top = i.srWindow.Top;
        DWORD rows = static_cast<DWORD>(i.srWindow.Bottom - top + 1);
        blank(COORD{0, top}, rows * static_cast<DWORD>(i.dwSize.X));
    }

    // ESC [ K: the rest of the line blank.
    void clear_line() {
        CONSOLE_SCREEN_BUFFER_INFO i = info();
        blank(i.dwCursorPosition, static_cast<DWORD>(i.dwSize.X - i.dwCursorPosition.X));
    }

    // ESC [ list m, with the codes the console code sends.
    void colours() {
        for (int k = 0; k < (count ? count : 1); k++) {
            int c = count ? params[k] : 0;
            if (c == 0)
                attr = kNormal;
            else if (c == 1)
                attr |= FOREGROUND_INTENSITY;
            else if (c == 5)
                attr |= BACKGROUND_INTENSITY;   // a console shows blink as a bright background
            else if (c >= 30 && c <= 37)
                attr = static_cast<WORD>((attr & ~0x07) | kConsoleColour[c - 30]);
            else if (c >= 40 && c <= 47)
                attr = static_cast<WORD>((attr & ~0x70) | (kConsoleColour[c - 40] << 4));
        }
        SetConsoleTextAttribute(out, attr);
    }

    void sequence(unsigned char final) {
        if (other) return;
        switch (final) {
        case 'H':
        case 'f': place(); break;
        case 'J':
            if (param(0, 0) == 2) clear();
            break;
        case 'K':
            if (param(0, 0) == 0) clear_line();
            break;
        case 'm': colours(); break;
        default: break;   // not one the console code sends
        }
    }

    // One byte of a sequence after its Escape.
    void sequence_byte(unsigned char b) {
        if (state == State::Escape) {
            if (b == '[') {
                state = State::Csi;
                count = 0;
                other = false;
                for (int& p : params) p = 0;
            } else {
                state = State::Text;
            }
            return;
        }
        if (b >= '0' && b <= '9') {
            if (count == 0) count = 1;
            int& p = params[count - 1];
            if (p < 10000) p = p * 10 + (b - '0');
        } else if (b == ';') {
            if (count == 0) count = 1;
            if (count < kMaxParams) count++;
        } else if (b >= 0x20 && b <= 0x3F) {
            other = true;
        } else {
            if (b >= 0x40 && b <= 0x7E) sequence(b);
            state = State::Text;
        }
    }

    void write(const char* data, size_t n) {
        const char* run = data;
        for (size_t k = 0; k < n; k++) {
            unsigned char b = static_cast<unsigned char>(data[k]);
            if (state != State::Text) {
                if (b == kEscape)
                    state = State::Escape;   // a new sequence cuts this one off
                else
                    sequence_byte(b);
                run = data + k + 1;
            } else if (b == kEscape) {
                text(run, static_cast<size_t>(data + k - run));
                state = State::Escape;
                run = data + k + 1;
            }
        }
        if (state == State::Text) text(run, static_cast<size_t>(data + n - run));
    }
};

}  // namespace

void host_console_write(const void* data, size_t n) {
    static ConsoleWriter writer;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    if (!out || out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &mode)) {
        host_stdout_write(data, n);
        return;
    }
    writer.out = out;
    writer.write(static_cast<const char*>(data), n);
}
