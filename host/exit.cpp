// The exit path: handlers registered here run once, newest first, whether
// the program ends through host_exit() or by returning from main.
#include "host/host.h"

#include <cstdlib>

namespace {
constexpr int kMaxHandlers = 16;
void (*handlers[kMaxHandlers])();
int handler_count = 0;
bool hooked = false;
bool running = false;
}  // namespace

void (*host_exit_hook)(int code) = nullptr;

void host_exit_init() {
    if (!hooked) {
        hooked = true;
        std::atexit(host_run_exit_handlers);
    }
}

void host_atexit(void (*fn)()) {
    host_exit_init();
    for (int i = 0; i < handler_count; i++)
        if (handlers[i] == fn) return;
    if (handler_count < kMaxHandlers) handlers[handler_count++] = fn;
}

void host_run_exit_handlers() {
    if (running) return;  // a handler that ends the program must not loop
    running = true;
    while (handler_count > 0) {
        void (*fn)() = handlers[--handler_count];
        fn();
    }
    running = false;
}

void host_exit(int code) {
    if (host_exit_hook) {
        host_exit_hook(code);
    }
    std::exit(code);
}
