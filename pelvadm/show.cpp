// pelvadm show N: the entries of a book, as the door would load them.
#include "pelvadm/adm.h"
#include "pelvadm/charset.h"

int adm_show(const AdmArgs& args) {
    AdmBook b;
    if (int code = adm_user_book(args, b)) return code;
    adm_say("%s: owner %s, %lu entries%s", b.file.c_str(), cp437_to_utf8(b.owner).c_str(),
            static_cast<unsigned long>(b.entries.size()),
            adm_book_held(b.user) ? " (a door has it open now)" : "");
    int n = 0;
    for (const AdmEntry& e : b.entries)
        adm_say("%4d  %-40s  %s", ++n, cp437_to_utf8(e.address).c_str(), cp437_to_utf8(e.note).c_str());
    // Damage is only mentioned; the exit code stays ADM_OK, unlike that of pelvadm verify.
    if (!b.damage.empty()) adm_say("damage found: see pelvadm verify %ld", b.user);
    return ADM_OK;
}
