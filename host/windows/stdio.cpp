// Standard output for reports that are not the caller's, the standard
// handles a program may have been started without, and the local
// console's character set.
#include "host/windows/winio.h"

void host_stdout_write(const void* data, size_t n) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        DWORD want = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
        DWORD put = 0;
        if (!WriteFile(out, p, want, &put, nullptr) || put == 0) return;   // nobody is reading
        p += put;
        n -= put;
    }
}

void host_open_std_handles() {
    static const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (DWORD w : which) {
        HANDLE h = GetStdHandle(w);
        if (h && h != INVALID_HANDLE_VALUE) continue;
        HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        if (nul != INVALID_HANDLE_VALUE) SetStdHandle(w, nul);
    }
}

// The Windows console is switched to code page 437 instead.
bool host_console_utf8() { return false; }
