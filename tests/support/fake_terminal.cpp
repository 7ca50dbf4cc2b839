// The in-process test terminal (see fake_terminal.h).
#include "tests/support/fake_terminal.h"

// Replaces the host's terminal calls with ones that take keys from a queue, collect output and
// move a simulated clock, so waiting costs no real time. The hooks are static functions without an
// object and reach the terminal through current. The constructor installs them and the destructor
// puts the saved ones back, so only one terminal should exist at a time.
FakeTerminal* FakeTerminal::current = nullptr;

struct FakeTerminalHooks {
    static void out(unsigned char b) { FakeTerminal::current->out.push_back(static_cast<char>(b)); }
    static int key() {
        FakeTerminal* t = FakeTerminal::current;
        if (t->script_.empty()) return t->eof_when_empty_ ? HOST_EOF : HOST_NOKEY;
        if (t->script_.front().due_ms > t->now_ms) return HOST_NOKEY;
        unsigned char b = t->script_.front().byte;
        t->script_.pop_front();
        return b;
    }
    static void wait(int ms) {
        FakeTerminal* t = FakeTerminal::current;
        t->waits++;
        if (ms < 0) ms = 0;
        int64_t until = t->now_ms + ms;
        // A wait ends early when a key falls due: at 5000, a wait of 1000 with a key due at 5300
        // moves the clock to 5300. An overdue key leaves the clock where it is.
        if (!t->script_.empty() && t->script_.front().due_ms < until)
            until = t->script_.front().due_ms > t->now_ms ? t->script_.front().due_ms : t->now_ms;
        t->now_ms = until;
    }
    static int64_t now_ms() { return FakeTerminal::current->now_ms; }
    static void sleep_ms(int ms) {
        FakeTerminal::current->now_ms += ms;
        FakeTerminal::current->slept_ms += ms;
    }
    static void drain() { FakeTerminal::current->drains++; }
    [[noreturn]] static void exit_hook(int code) { throw HostExitCalled{code}; }
};

FakeTerminal::FakeTerminal(int64_t start_s) : now_ms(start_s * 1000) {
    saved_ = host_term;
    saved_exit_ = host_exit_hook;
    current = this;
    host_term = HostTerminal{FakeTerminalHooks::out, FakeTerminalHooks::key, FakeTerminalHooks::wait,
                             FakeTerminalHooks::now_ms, FakeTerminalHooks::sleep_ms, FakeTerminalHooks::drain};
    host_exit_hook = FakeTerminalHooks::exit_hook;
}

FakeTerminal::~FakeTerminal() {
    host_term = saved_;
    host_exit_hook = saved_exit_;
    current = nullptr;
}

void FakeTerminal::keys(const std::string& bytes) {
    // Counting from the last queued key keeps due times in order, which key() relies on as it
    // looks only at the front.
    int64_t due = script_.empty() ? now_ms : script_.back().due_ms;
    for (unsigned char c : bytes) script_.push_back({due, c});
}

void FakeTerminal::key_after(int64_t after_ms, unsigned char byte) {
    int64_t base = script_.empty() ? now_ms : script_.back().due_ms;
    script_.push_back({base + after_ms, byte});
}

std::string FakeTerminal::take_output() {
    std::string s;
    s.swap(out);
    return s;
}
