// nohandles: starts a program the way a BBS might that hands it no
// standard handles at all: each of input, output and error named in the
// first argument ("i", "o", "e", in any combination) is given as none
// (a null handle); the others are this program's own.
//
//   nohandles <ioe> <program> [arguments...]
//
// Ends with the program's exit code, or 255 when it cannot be started.
#include <windows.h>

#include <cstring>
#include <string>

namespace {

// This program's own handle as an inheritable copy, or none when the
// letter names it.
HANDLE given(DWORD which, const char* missing, char letter) {
    if (std::strchr(missing, letter)) return nullptr;
    HANDLE own = GetStdHandle(which), copy = nullptr;
    if (!own || own == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE self = GetCurrentProcess();
    return DuplicateHandle(self, own, self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS) ? copy : nullptr;
}

std::string quoted(const char* arg) { return std::string("\"") + arg + "\""; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 255;
    std::string line = quoted(argv[2]);
    for (int i = 3; i < argc; i++) line += std::string(" ") + argv[i];
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = given(STD_INPUT_HANDLE, argv[1], 'i');
    si.hStdOutput = given(STD_OUTPUT_HANDLE, argv[1], 'o');
    si.hStdError = given(STD_ERROR_HANDLE, argv[1], 'e');
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(argv[2], &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return 255;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 255;
    GetExitCodeProcess(pi.hProcess, &code);
    return static_cast<int>(code);
}
