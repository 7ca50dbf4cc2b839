// hangbaja: a compiler that never finishes.  Started on a script it starts
// a second copy of itself (as a real compiler might start a helper), notes
// both in HANGBAJA.LOG beside the script, and both sleep far longer than
// any time limit.
//
//   hangbaja <script>            the compiler
//   hangbaja helper <script>     the program it starts
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void note(const std::string& script, const char* who) {
    std::string log = script;
    size_t slash = log.find_last_of("\\/");
    log = (slash == std::string::npos ? std::string() : log.substr(0, slash + 1)) + "HANGBAJA.LOG";
    FILE* f = std::fopen(log.c_str(), "ab");
    if (!f) return;
    std::fprintf(f, "%s\r\n", who);
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "helper") == 0) {
        note(argv[2], "helper");
        Sleep(600000);
        return 0;
    }
    if (argc != 2) return 2;
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string line = std::string("\"") + self + "\" helper \"" + argv[1] + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (CreateProcessA(self, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    note(argv[1], "compiler");
    Sleep(600000);
    return 0;
}
