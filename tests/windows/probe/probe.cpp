// A child program for the Windows host tests: started by host_run or by a
// test with its own standard handles, it reports what it saw in a file
// (its standard output is NUL under host_run).
//   probe args OUT A B ...   each argument as "<length>:<bytes>\n" into OUT
//   probe exit N             ends with exit code N
//   probe print              writes to standard output, ends with 0
//   probe stdin OUT          the number of bytes on standard input, into OUT
//   probe sleep              waits for ever
//   probe spawn OUT          starts "probe sleep", puts its process id in
//                            OUT, then waits for ever
//   probe spawn-exit OUT     the same, but ends at once with 0
//   probe crash              ends by an access violation
//   probe keys OUT           reads keys through the host terminal: for each
//                            "<key> <ms waited>\n" into OUT, until the end
//   probe ctrl-c OUT         sends itself Ctrl-C: "<break seen><seen again>
//                            <ms slept of 20000>"
//   probe handles OUT        with its standard handles taken away, then
//                            host_open_std_handles: "<in><out><err>" (1 for
//                            a handle, 0 for none) and the first key
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "host/host.h"

namespace {

void put(const char* path, const std::string& text) {
    FILE* f = std::fopen(path, "ab");
    if (!f) std::exit(90);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

int spawn_sleeper(const char* self, const char* out, bool wait) {
    std::string cmd = std::string("\"") + self + "\" sleep";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(self, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 91;
    put(out, std::to_string(pi.dwProcessId));
    if (wait) Sleep(INFINITE);
    return 0;
}

int keys(const char* out) {
    host_open_std_handles();
    host_terminal_start();
    for (;;) {
        int64_t start = host_now_ms();
        int k = host_key();
        if (k == HOST_NOKEY) {
            host_wait_input(20000);
            k = host_key();
        }
        put(out, std::to_string(k) + " " + std::to_string(host_now_ms() - start) + "\n");
        if (k == HOST_EOF) return 0;
    }
}

int handles(const char* out) {
    // As if started without any (Wine hands a child started without
    // standard handles its console instead).
    for (DWORD w : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) SetStdHandle(w, nullptr);
    host_open_std_handles();
    std::string seen;
    for (DWORD w : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE h = GetStdHandle(w);
        seen += (h && h != INVALID_HANDLE_VALUE) ? '1' : '0';
    }
    host_wait_input(20000);
    put(out, seen + " " + std::to_string(host_key()));
    return 0;
}

// Ctrl-C sent to itself: the sleep ends early and the break is seen once.
int ctrl_c(const char* out) {
    host_terminal_start();
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    int64_t start = host_now_ms();
    host_sleep_ms(20000);
    int64_t slept = host_now_ms() - start;
    int first = host_take_break();
    int second = host_take_break();
    put(out, std::to_string(first) + std::to_string(second) + " " + std::to_string(slept));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    const char* out = argc > 2 ? argv[2] : "";
    if (mode == "args") {
        std::string text;
        for (int i = 3; i < argc; i++) text += std::to_string(strlen(argv[i])) + ":" + argv[i] + "\n";
        put(out, text);
        return 0;
    }
    if (mode == "exit") return argc > 2 ? std::atoi(argv[2]) : 0;
    if (mode == "print") {
        for (int i = 0; i < 1000; i++) std::printf("a line on standard output %d\n", i);
        return 0;
    }
    if (mode == "stdin") {
        long n = 0;
        char buf[256];
        DWORD got;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buf, sizeof buf, &got, nullptr) && got > 0) n += got;
        put(out, std::to_string(n));
        return 0;
    }
    if (mode == "sleep") Sleep(INFINITE);
    if (mode == "spawn" || mode == "spawn-exit") {
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, sizeof self);
        return spawn_sleeper(self, out, mode == "spawn");
    }
    if (mode == "crash") {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    if (mode == "keys") return keys(out);
    if (mode == "handles") return handles(out);
    if (mode == "ctrl-c") return ctrl_c(out);
    return 99;
}
