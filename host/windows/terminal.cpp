// The caller's terminal on Windows: bytes out with one WriteFile each to
// the standard error handle; keys from the standard input handle without
// ever blocking; waits that end at once when a key arrives; the clock;
// the console's raw mode and the console control events.
//
// Keys: a pipe (how the BBS connects the caller) or a file is read by one
// reader thread that blocks in ReadFile and queues the bytes, setting an
// event the wait sleeps on.  A console (a sysop trying the door or the
// configuration editor locally) is read with ReadConsoleInput: each key
// press gives its character, the cursor keys the escape sequences a remote
// terminal sends.  End of input, ERROR_BROKEN_PIPE and a console close,
// logoff or shutdown event are carrier loss; Ctrl-C and Ctrl-Break set the
// break flag.
#include <atomic>
#include <cstring>

#include "host/windows/winio.h"

namespace {

std::atomic<int> break_flag{0};
std::atomic<int> hangup_flag{0};

// Manual-reset events, made before any thread can look at them.
struct Events {
    HANDLE hangup = CreateEventA(nullptr, TRUE, FALSE, nullptr);       // carrier gone
    HANDLE brk = CreateEventA(nullptr, TRUE, FALSE, nullptr);          // Ctrl-C seen
};
Events& events() {
    static Events* e = new Events;
    return *e;
}

// ---------------------------------------------------------------- pipe input

constexpr size_t kQueueSize = 4096;

struct PipeInput {
    CRITICAL_SECTION cs;
    HANDLE data = CreateEventA(nullptr, TRUE, FALSE, nullptr);    // bytes queued or input ended
    HANDLE space = CreateEventA(nullptr, FALSE, FALSE, nullptr);  // the queue has room again
    unsigned char queue[kQueueSize];
    size_t head = 0, count = 0;
    bool ended = false;
    HANDLE in = INVALID_HANDLE_VALUE;
    PipeInput() { InitializeCriticalSection(&cs); }
};

// Blocks in ReadFile; only this thread reads the standard input handle.
DWORD WINAPI reader(void* arg) {
    PipeInput& p = *static_cast<PipeInput*>(arg);
    for (;;) {
        EnterCriticalSection(&p.cs);
        while (p.count == kQueueSize) {
            LeaveCriticalSection(&p.cs);
            WaitForSingleObject(p.space, INFINITE);
            EnterCriticalSection(&p.cs);
        }
        size_t room = kQueueSize - p.count;
        LeaveCriticalSection(&p.cs);
        unsigned char buf[512];
        DWORD want = static_cast<DWORD>(room < sizeof buf ? room : sizeof buf);
        DWORD got = 0;
        BOOL ok = ReadFile(p.in, buf, want, &got, nullptr);
        EnterCriticalSection(&p.cs);
        // The BBS's pipes are byte pipes: a read of nothing is their end
        // (Wine reports a closed pipe so, Windows with ERROR_BROKEN_PIPE).
        if (!ok || got == 0) {
            p.ended = true;
        } else {
            for (DWORD i = 0; i < got; i++) p.queue[(p.head + p.count + i) % kQueueSize] = buf[i];
            p.count += got;
        }
        SetEvent(p.data);
        bool done = p.ended;
        LeaveCriticalSection(&p.cs);
        if (done) return 0;
    }
}

PipeInput* start_pipe(HANDLE in) {
    PipeInput* p = new PipeInput;
    p->in = in;
    HANDLE t = (in && in != INVALID_HANDLE_VALUE) ? CreateThread(nullptr, 0, reader, p, 0, nullptr) : nullptr;
    if (t) {
        CloseHandle(t);
    } else {
        p->ended = true;
        SetEvent(p->data);
    }
    return p;
}

int pipe_key(PipeInput& p) {
    EnterCriticalSection(&p.cs);
    int k = HOST_NOKEY;
    if (p.count > 0) {
        k = p.queue[p.head];
        p.head = (p.head + 1) % kQueueSize;
        p.count--;
        SetEvent(p.space);
    } else if (p.ended) {
        k = HOST_EOF;
    }
    if (p.count == 0 && !p.ended) ResetEvent(p.data);
    LeaveCriticalSection(&p.cs);
    return k;
}

// ---------------------------------------------------------------- console input

struct ConsoleInput {
    HANDLE in;
    unsigned char pending[16];
    size_t head = 0, count = 0;
};

struct KeySequence {
    WORD vk;
    const char* bytes;
};
const KeySequence kSequences[] = {
    {VK_UP, "\033[A"},   {VK_DOWN, "\033[B"}, {VK_RIGHT, "\033[C"},
    {VK_LEFT, "\033[D"}, {VK_HOME, "\033[H"}, {VK_END, "\033[F"},
};

void queue_key(ConsoleInput& c, const KEY_EVENT_RECORD& k) {
    unsigned char ch = static_cast<unsigned char>(k.uChar.AsciiChar);
    const char* seq = nullptr;
    if (!ch)
        for (const KeySequence& s : kSequences)
            if (s.vk == k.wVirtualKeyCode) seq = s.bytes;
    if (!ch && !seq) return;   // Shift, Alt, F-keys and the like
    size_t len = ch ? 1 : strlen(seq);
    for (WORD r = 0; r < (k.wRepeatCount ? k.wRepeatCount : 1); r++) {
        if (c.count + len > sizeof c.pending) return;
        for (size_t i = 0; i < len; i++) c.pending[(c.head + c.count + i) % sizeof c.pending] = ch ? ch : seq[i];
        c.count += len;
    }
}

int console_key(ConsoleInput& c) {
    for (;;) {
        if (c.count > 0) {
            unsigned char k = c.pending[c.head];
            c.head = (c.head + 1) % sizeof c.pending;
            c.count--;
            return k;
        }
        DWORD n = 0;
        if (!GetNumberOfConsoleInputEvents(c.in, &n)) return HOST_EOF;
        if (n == 0) return HOST_NOKEY;
        INPUT_RECORD rec;
        DWORD got = 0;
        if (!ReadConsoleInputA(c.in, &rec, 1, &got) || got == 0) return HOST_EOF;
        if (rec.EventType == KEY_EVENT && rec.Event.KeyEvent.bKeyDown) queue_key(c, rec.Event.KeyEvent);
    }
}

// ---------------------------------------------------------------- the input in force

struct Input {
    ConsoleInput* console = nullptr;
    PipeInput* pipe = nullptr;
};

// Chosen on first use: a console is read as one, anything else by the
// reader thread.
Input& input() {
    static Input* in = [] {
        Input* i = new Input;
        HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode;
        if (h && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode))
            i->console = new ConsoleInput{h, {}, 0, 0};
        else
            i->pipe = start_pipe(h);
        return i;
    }();
    return *in;
}

void real_out(unsigned char byte) {
    // Output errors are not looked at: a caller who is gone is noticed by
    // the next key read.
    DWORD put;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), &byte, 1, &put, nullptr);
}

int real_key() {
    if (hangup_flag) return HOST_EOF;
    Input& in = input();
    return in.console ? console_key(*in.console) : pipe_key(*in.pipe);
}

void real_wait(int ms) {
    Input& in = input();
    HANDLE wait_on[2] = {in.console ? in.console->in : in.pipe->data, events().hangup};
    WaitForMultipleObjects(2, wait_on, FALSE, ms < 0 ? 0 : static_cast<DWORD>(ms));
}

int64_t real_now_ms() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    // 100 ns steps since 1601; the Unix epoch is 11644473600 s later.
    return static_cast<int64_t>(t.QuadPart / 10000) - INT64_C(11644473600000);
}

void real_sleep_ms(int ms) {
    // Ctrl-C / Ctrl-Break end the sleep early.
    WaitForSingleObject(events().brk, ms < 0 ? 0 : static_cast<DWORD>(ms));
}

// ---------------------------------------------------------------- console modes

struct SavedConsole {
    bool saved = false;
    HANDLE in = nullptr, out = nullptr, err = nullptr;
    DWORD in_mode = 0, out_mode = 0, err_mode = 0;
    UINT in_cp = 0, out_cp = 0;
};
SavedConsole saved;

// A console output handle shows code page 437 with ANSI sequences.
bool prepare_output(DWORD which, HANDLE& h, DWORD& mode) {
    h = GetStdHandle(which);
    if (!h || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) {
        h = nullptr;
        return false;
    }
    SetConsoleMode(h, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return true;
}

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        break_flag = 1;
        SetEvent(events().brk);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        hangup_flag = 1;
        SetEvent(events().hangup);
        // Returning would end the process at once; the main thread now
        // ends it as on carrier loss (the system allows it a few seconds).
        Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

// WriteFile to a console or a pipe has handed the bytes on when it returns.
void real_drain() {}

}  // namespace

const HostTerminal host_term_real = {real_out, real_key, real_wait, real_now_ms, real_sleep_ms, real_drain};
HostTerminal host_term = host_term_real;

bool host_take_break() {
    if (!break_flag.exchange(0)) return false;
    ResetEvent(events().brk);
    return true;
}

bool host_hangup() { return hangup_flag; }

void host_terminal_restore() {
    if (!saved.saved) return;
    if (saved.in) SetConsoleMode(saved.in, saved.in_mode);
    if (saved.out) SetConsoleMode(saved.out, saved.out_mode);
    if (saved.err) SetConsoleMode(saved.err, saved.err_mode);
    if (saved.in_cp) SetConsoleCP(saved.in_cp);
    if (saved.out_cp) SetConsoleOutputCP(saved.out_cp);
    saved = SavedConsole{};
}

void host_terminal_start() {
    events();
    SetConsoleCtrlHandler(on_console_event, TRUE);
    host_atexit(host_drain_output);
    if (saved.saved) return;
    SavedConsole s;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in && in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &s.in_mode)) {
        s.in = in;
        // Raw: no line editing, no echo, Ctrl-C arrives as byte 3.
        SetConsoleMode(in, s.in_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                           ENABLE_PROCESSED_INPUT));
        s.in_cp = GetConsoleCP();
        SetConsoleCP(437);
    }
    bool out = prepare_output(STD_OUTPUT_HANDLE, s.out, s.out_mode);
    bool err = prepare_output(STD_ERROR_HANDLE, s.err, s.err_mode);
    if (out || err) {
        s.out_cp = GetConsoleOutputCP();
        SetConsoleOutputCP(437);
    }
    if (!s.in && !out && !err) return;
    s.saved = true;
    saved = s;
    host_atexit(host_terminal_restore);
}
