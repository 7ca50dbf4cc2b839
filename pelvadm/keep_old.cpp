// The old book kept whole as PV<N>.BAK (a name the door never reads)
// before a repair or an import --replace writes the new one.
#include "common/bounded.h"
#include "host/host.h"
#include "pelvadm/import.h"

bool adm_keep_old(const AdmBook& b, char* bak, size_t size) {
    format_bounded(bak, size, "PV%ld.BAK", b.user);
    HostTextIn in;
    HostTextOut out;
    if (!in.open(b.file.c_str()) || !out.open(bak)) return false;
    unsigned char piece[4096];
    size_t n = 0;
    for (int c; (c = in.get()) >= 0;) {
        piece[n++] = static_cast<unsigned char>(c);
        if (n == sizeof piece) {
            out.put_raw(piece, n);
            n = 0;
        }
    }
    out.put_raw(piece, n);
    return !in.failed() && out.commit();
}
