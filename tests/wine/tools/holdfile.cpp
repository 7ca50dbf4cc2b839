// holdfile: another process (the BBS, another node's door) holding a file
// the Windows way until its standard input ends, or for a given time.
//
//   holdfile open <path> <none|read|readwrite|all> [ms]
//       opens the file for reading and writing with that share mode
//       ("all" adds delete sharing)
//   holdfile read <path> <none|read|readwrite|all> [ms]
//       the same, for reading only (a backup program, a virus scanner)
//   holdfile lock <path> <offset> <length> [ms]
//       opens it with full sharing and locks the byte range exclusively
//
// Writes "held\n" to standard error once it holds (or "failed <code>\n"
// and ends with 1), "released\n" when it lets go.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

DWORD share_of(const char* word) {
    static const struct {
        const char* word;
        DWORD share;
    } kinds[] = {{"none", 0},
                 {"read", FILE_SHARE_READ},
                 {"readwrite", FILE_SHARE_READ | FILE_SHARE_WRITE},
                 {"all", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}};
    for (const auto& k : kinds)
        if (std::strcmp(word, k.word) == 0) return k.share;
    return 0;
}

DWORD WINAPI read_to_end(LPVOID) {
    char buf[64];
    DWORD got = 0;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    while (ReadFile(in, buf, sizeof buf, &got, nullptr) && got > 0) {
    }
    return 0;
}

int fail(const char* what) {
    std::fprintf(stderr, "failed %s %lu\n", what, static_cast<unsigned long>(GetLastError()));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool lock = argc >= 5 && std::strcmp(argv[1], "lock") == 0;
    bool read_only = argc >= 4 && std::strcmp(argv[1], "read") == 0;
    bool open = read_only || (argc >= 4 && std::strcmp(argv[1], "open") == 0);
    if (!lock && !open) {
        std::fprintf(stderr, "usage: holdfile open|read <path> <share> [ms] | lock <path> <offset> <length> [ms]\n");
        return 2;
    }
    DWORD share = lock ? FILE_SHARE_READ | FILE_SHARE_WRITE : share_of(argv[3]);
    DWORD access = read_only ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    HANDLE h = CreateFileA(argv[2], access, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail("open");
    OVERLAPPED at = {};
    DWORD length = 0;
    if (lock) {
        unsigned long long offset = std::strtoull(argv[3], nullptr, 10);
        length = static_cast<DWORD>(std::strtoul(argv[4], nullptr, 10));
        at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, length, 0, &at))
            return fail("lock");
    }
    std::fprintf(stderr, "held\n");
    std::fflush(stderr);

    int ms_arg = lock ? 5 : 4;
    DWORD ms = argc > ms_arg ? static_cast<DWORD>(std::strtoul(argv[ms_arg], nullptr, 10)) : INFINITE;
    HANDLE reader = CreateThread(nullptr, 0, read_to_end, nullptr, 0, nullptr);
    if (reader) WaitForSingleObject(reader, ms);
    if (lock) UnlockFileEx(h, 0, length, 0, &at);
    CloseHandle(h);
    std::fprintf(stderr, "released\n");
    std::fflush(stderr);
    return 0;
}
