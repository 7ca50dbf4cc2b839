// The opener of shared BBS files: a DOS sharing mode for the access asked,
// and retries while another process holds a conflicting one.
#include "mylibs/bbsio.h"

namespace {

constexpr int kMaxAttempts = 51;
constexpr int kRetriesAtOnce = 10;
constexpr int kRetryWaitMs = 50;
constexpr int kCollisionFrom = 26;   // denied failures worth reporting

HostShare share_for(int access) {
    if (access & NOPEN_DENYNONE) return HOST_DENY_NONE;
    if ((access & ~NOPEN_DENYNONE) == HOST_RDONLY) return HOST_DENY_WRITE;
    return HOST_DENY_ALL;
}

}  // namespace

int nopen(const char* path, int access) {
    HostShare share = share_for(access);
    int kind = access & ~NOPEN_DENYNONE;
    int denied = 0;
    int h;
    for (;;) {
        h = host_open(path, kind, share);
        if (h != HOST_ERR_DENIED) break;
        denied++;
        if (denied >= kMaxAttempts) break;
        if (denied > kRetriesAtOnce) mswait(kRetryWaitMs);
    }
    if (denied >= kCollisionFrom && denied < kMaxAttempts)
        bprintf("\r\nNOPEN COLLISION - File: %s Count: %d\r\n", path, denied);
    if (h == HOST_ERR_DENIED) bprintf("\a\r\nNOPEN: ACCESS DENIED\r\n\a");
    return h >= 0 ? h : -1;
}
