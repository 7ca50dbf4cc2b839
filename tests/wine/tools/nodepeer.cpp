// nodepeer: the door of another node sending node messages, the Windows
// way: each message is appended to the recipient's message file opened
// with share mode 0, and then the recipient's NODE.DAB record gets its
// message flag under an exclusive LockFileEx of its 15 bytes.  Both are
// retried while the recipient holds them; the file is kept open a little
// after each write so that the recipient meets it too.
//
//   nodepeer <NODE.DAB> <message file> <node> <count>
//
// Messages are "{peer-0000}\r\n" and up.  At the end it writes
// "sent <n> sharing <s> locks <l>\n" to standard error: the violations it
// met itself.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

const WORD kNodeMsgFlag = 0x0800;
const DWORD kRecord = 15;

HANDLE open_retrying(const char* path, DWORD share, DWORD disposition, unsigned long& violations) {
    for (int tries = 0; tries < 20000; tries++) {
        HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, share, nullptr, disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        if (GetLastError() != ERROR_SHARING_VIOLATION) return h;
        violations++;
        Sleep(1);
    }
    return INVALID_HANDLE_VALUE;
}

bool append(const char* path, const char* text, DWORD n, unsigned long& violations) {
    HANDLE h = open_retrying(path, 0, OPEN_ALWAYS, violations);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    bool ok = SetFilePointer(h, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
              WriteFile(h, text, n, &put, nullptr) && put == n;
    Sleep(2);
    CloseHandle(h);
    return ok;
}

bool flag(HANDLE dab, int node, unsigned long& violations) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(node - 1) * kRecord;
    int tries = 0;
    while (!LockFileEx(dab, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, kRecord, 0, &at)) {
        if (GetLastError() != ERROR_LOCK_VIOLATION || ++tries > 20000) return false;
        violations++;
        Sleep(1);
    }
    unsigned char rec[kRecord];
    DWORD got = 0, put = 0;
    bool ok = SetFilePointer(dab, at.Offset, nullptr, FILE_BEGIN) == at.Offset &&
              ReadFile(dab, rec, kRecord, &got, nullptr) && got == kRecord;
    if (ok) {
        WORD flags = static_cast<WORD>(rec[7] | (rec[8] << 8)) | kNodeMsgFlag;
        rec[7] = static_cast<unsigned char>(flags & 0xFF);
        rec[8] = static_cast<unsigned char>(flags >> 8);
        ok = SetFilePointer(dab, at.Offset, nullptr, FILE_BEGIN) == at.Offset &&
             WriteFile(dab, rec, kRecord, &put, nullptr) && put == kRecord;
    }
    UnlockFileEx(dab, 0, kRecord, 0, &at);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: nodepeer <NODE.DAB> <message file> <node> <count>\n");
        return 2;
    }
    int node = std::atoi(argv[3]), count = std::atoi(argv[4]);
    HANDLE dab = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (dab == INVALID_HANDLE_VALUE || node < 1) {
        std::fprintf(stderr, "nodepeer: cannot open %s\n", argv[1]);
        return 1;
    }
    unsigned long sharing = 0, locks = 0;
    int sent = 0;
    for (; sent < count; sent++) {
        char text[32];
        int n = std::snprintf(text, sizeof text, "{peer-%04d}\r\n", sent);
        if (!append(argv[2], text, static_cast<DWORD>(n), sharing) || !flag(dab, node, locks)) break;
        Sleep(static_cast<DWORD>(sent % 3));
    }
    CloseHandle(dab);
    std::fprintf(stderr, "sent %d sharing %lu locks %lu\n", sent, sharing, locks);
    return sent == count ? 0 : 1;
}
