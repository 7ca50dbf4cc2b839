// rundoor on Windows: the door inherits this console (or whatever standard
// input is) for its keys, and its standard error is this program's
// standard output, so what it writes for the caller shows here unchanged.
// A console is switched to code page 437 (the door's frames) with ANSI
// sequences turned on for the run, and put back afterwards.  Ctrl-C is
// the door's: this program only waits for it.
#include <cstdio>
#include <string>
#include <vector>

#include "bbs/rundoor/runner.h"
#include "host/windows/winio.h"

namespace {

bool is_file(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string full_path(const std::string& p) {
    char out[MAX_PATH * 4];
    DWORD n = GetFullPathNameA(p.c_str(), sizeof out, out, nullptr);
    return n > 0 && n < sizeof out ? std::string(out) : p;
}

// The program to start: a name with a folder as given (from the current
// folder); a bare name from the door's folder, else along PATH.
std::string find_program(const std::string& door_dir, const std::string& name) {
    if (name.find_first_of("\\/:") != std::string::npos) return full_path(name);
    std::string dir = door_dir;
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
    for (const char* ext : {"", ".exe"})
        if (is_file(dir + name + ext)) return full_path(dir + name + ext);
    // Only PATH's folders: Windows' own search would look beside this
    // program first.
    char path[32767], found[MAX_PATH * 4];
    DWORD len = GetEnvironmentVariableA("PATH", path, sizeof path);
    if (len == 0 || len >= sizeof path) return name;
    DWORD n = SearchPathA(path, name.c_str(), ".exe", sizeof found, found, nullptr);
    return n > 0 && n < sizeof found ? std::string(found) : name;
}

HANDLE inheritable(DWORD which) {
    HANDLE h = GetStdHandle(which), copy = nullptr;
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

// A console on standard output, set up for the door's screens for the run.
class ConsoleForTheDoor {
public:
    ConsoleForTheDoor() : out_(GetStdHandle(STD_OUTPUT_HANDLE)) {
        if (!GetConsoleMode(out_, &mode_)) return;
        console_ = true;
        cp_ = GetConsoleOutputCP();
        SetConsoleOutputCP(437);
        SetConsoleMode(out_, mode_ | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
    ~ConsoleForTheDoor() {
        if (!console_) return;
        SetConsoleMode(out_, mode_);
        if (cp_) SetConsoleOutputCP(cp_);
    }

private:
    HANDLE out_;
    DWORD mode_ = 0;
    UINT cp_ = 0;
    bool console_ = false;
};

BOOL WINAPI leave_ctrl_c_to_the_door(DWORD) { return TRUE; }

}  // namespace

int rundoor_run(char* node_dir, char* door_dir, char** program) {
    std::string path = find_program(door_dir, program[0]);
    std::vector<const char*> argv = {path.c_str()};
    for (int i = 1; program[i]; i++) argv.push_back(program[i]);
    argv.push_back(nullptr);
    std::string line = winio::command_line(argv.data());
    if (!SetEnvironmentVariableA("SBBSNODE", node_dir)) {
        std::fprintf(stderr, "rundoor: cannot set SBBSNODE\n");
        return 1;
    }
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inheritable(STD_INPUT_HANDLE);
    si.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
    si.hStdError = inheritable(STD_OUTPUT_HANDLE);
    ConsoleForTheDoor console;
    SetConsoleCtrlHandler(leave_ctrl_c_to_the_door, TRUE);
    PROCESS_INFORMATION pi;
    std::string mutable_line = line;
    if (!CreateProcessA(path.c_str(), &mutable_line[0], nullptr, nullptr, TRUE, 0, nullptr, door_dir, &si, &pi)) {
        std::fprintf(stderr, "rundoor: cannot start %s in %s (error %lu)\n", path.c_str(), door_dir,
                     static_cast<unsigned long>(GetLastError()));
        return 127;
    }
    for (HANDLE h : {si.hStdInput, si.hStdOutput, si.hStdError})
        if (h) CloseHandle(h);
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}
