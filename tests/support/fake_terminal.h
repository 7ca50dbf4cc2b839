// In-process test terminal: scripted keys (optionally due at a time),
// every output byte captured, a clock that only moves when the door waits,
// and an exit hook that throws so a test can see the exit code.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "host/host.h"

struct HostExitCalled {
    int code;
};

class FakeTerminal {
public:
    // Installs itself as the host terminal and the exit hook; the clock
    // starts at start_s seconds.
    explicit FakeTerminal(int64_t start_s = 1700000000);
    ~FakeTerminal();
    FakeTerminal(const FakeTerminal&) = delete;
    FakeTerminal& operator=(const FakeTerminal&) = delete;

    // Keys available at once, or due after `after_ms` more milliseconds of
    // the fake clock (measured from the last key queued or from now).
    void keys(const std::string& bytes);
    void key_after(int64_t after_ms, unsigned char byte);
    // When the script is used up: end of input (true, the default: carrier
    // loss) or silence that lets the clock run (false).
    void end_of_input_when_empty(bool eof) { eof_when_empty_ = eof; }

    std::string out;        // every byte the door wrote to the caller
    int64_t now_ms;         // the fake clock
    int64_t slept_ms = 0;   // total of plain sleeps
    int waits = 0;          // number of input waits
    int drains = 0;         // output drains asked for (the exit path)
    size_t pending() const { return script_.size(); }
    std::string take_output();  // returns and clears `out`

    static FakeTerminal* current;

private:
    struct Key {
        int64_t due_ms;
        unsigned char byte;
    };
    std::deque<Key> script_;
    bool eof_when_empty_ = true;
    HostTerminal saved_;
    void (*saved_exit_)(int);
    friend struct FakeTerminalHooks;
};

// Runs fn; returns the exit code if it ended the program, or -1 if it
// returned normally.
template <typename Fn>
int exit_code_of(Fn&& fn) {
    try {
        fn();
    } catch (const HostExitCalled& e) {
        return e.code;
    }
    return -1;
}
