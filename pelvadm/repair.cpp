// pelvadm repair N: a damaged book rewritten whole under the book lock, as
// the door would load it, sorted and without duplicates; the old file is
// kept beside it as PV<N>.BAK, a name the door never reads.
#include <utility>

#include "book/book_lock.h"
#include "book/book_writer.h"
#include "common/bounded.h"
#include "host/host.h"
#include "pelvadm/adm.h"
#include "pelvadm/charset.h"
#include "pelvadm/import.h"

namespace {

// Control bytes taken out of a field (a note left blank by it is written
// as "None" by the book writer).
void clean(char* field) {
    // Compacts in place: `to` never runs ahead of `p`, so no byte is overwritten before it is
    // read.
    char* to = field;
    for (char* p = field; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        // The unsigned value matters: code page 437 letters from 0x80 up would be negative in a
        // signed char and be dropped as control bytes.
        if (c >= 0x20 && c != 0x7f) *to++ = *p;
    }
    *to = '\0';
}

}  // namespace

int adm_repair(const AdmArgs& args) {
    long user = 0;
    if (!adm_user_arg(args.words[0], user)) return ADM_USAGE;
    if (!adm_enter_door_dir(args)) return ADM_FILE;
    AdmHeldLock lock;
    char name[16];
    book_path(name, sizeof name, user);
    if (book_lock_take(user, lock.handle) == BookLock::InUse) return adm_refuse_held(name);
    AdmBook b;
    BookRead r = adm_load_book(user, b, lock.handle >= 0);
    if (r != BookRead::Ok) return adm_book_failure(b, r);
    // What the write compares the book on disk with (once a missing book
    // was restored from its temporary, as the load does).
    BookCopy loaded = adm_loaded_copy(b, r);
    if (b.damage.empty()) {
        adm_say("%s: no damage; left as it is", b.file.c_str());
        return ADM_OK;
    }
    for (const AdmFinding& d : b.damage)
        if (d.what == Damage::OwnerEmpty || d.what == Damage::OwnerLong) {
            if (!args.owner) {
                adm_error("%s: %s; give the caller's name as the BBS has it with --owner NAME", b.file.c_str(),
                          d.detail.c_str());
                return ADM_PROBLEM;
            }
        }
    if (args.owner) copy_field(b.owner, args.owner);
    std::vector<AdmEntry> kept;
    for (AdmEntry e : loaded.entries) {
        clean(e.address);
        clean(e.note);
        if (book_is_blank(e.address)) {
            adm_say("%s: an entry without an address is dropped", b.file.c_str());
            continue;
        }
        kept.push_back(e);
    }
    size_t twice = adm_sort_book(kept);
    char bak[24];
    if (!adm_keep_old(b, bak, sizeof bak)) {
        adm_error("%s: the old book cannot be kept as %s; nothing written", b.file.c_str(), bak);
        return ADM_FILE;
    }
    const size_t entries = kept.size();
    if (!adm_write_book(b.file.c_str(), loaded, b.owner, std::move(kept))) {
        adm_error("%s: cannot be written; the book is as it was", b.file.c_str());
        return ADM_FILE;
    }
    adm_say("%s: rewritten with %lu entries (%lu duplicates dropped); the old file is %s", b.file.c_str(),
            static_cast<unsigned long>(entries), static_cast<unsigned long>(twice), bak);
    return ADM_OK;
}
