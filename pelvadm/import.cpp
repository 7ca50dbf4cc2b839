// pelvadm import N FILE: entries of an exchange file merged into a book
// (or, with --replace, taking its place), under the book lock, written
// whole like the door's write-back.  An entry the door could not hold is
// named and left out, never cut.
#include <cstring>
#include <utility>

#include "book/book_compare.h"
#include "book/book_lock.h"
#include "book/book_writer.h"
#include "common/bounded.h"
#include "host/host.h"
#include "pelvadm/charset.h"
#include "pelvadm/import.h"

namespace {


// The damage an import must not write over: it would make the cut or
// mispaired values of the door's load the book's for good.
bool blocks_import(Damage d) {
    return d != Damage::OutOfOrder && d != Damage::Duplicate && d != Damage::Temporary && d != Damage::CtrlZ &&
           d != Damage::NulBytes;
}

// The file's entries taken in by the door's rules; what cannot be held,
// and every record the reader leaves out, is named.
struct Taking {
    const char* file;
    AdmImports taken;
    size_t left_out = 0, named = 0;

    void card(const AdmCard& c) {
        AdmEntry e{};
        std::string why;
        if (!adm_card_entry(c, e, why)) {
            adm_error("%s: line %ld: %s left out: %s", file, c.where, c.address.c_str(), why.c_str());
            left_out++;
            return;
        }
        if (!why.empty()) {
            adm_say("%s: line %ld: %s: %s", file, c.where, c.address.c_str(), why.c_str());
            named++;
        }
        if (strlen(e.address) > BOOK_ADDRESS_TYPED)
            adm_say("%s: line %ld: %s is longer than a caller can type (%lu); kept whole", file, c.where,
                    c.address.c_str(), static_cast<unsigned long>(BOOK_ADDRESS_TYPED));
        taken.add(e, c.where);
    }
    void record_left_out(long where, const std::string& why) {
        adm_error("%s: line %ld: left out: %s", file, where, why.c_str());
        left_out++;
    }
};

}  // namespace

int adm_import(const AdmArgs& args) {
    const AdmFormat* f = adm_chosen_format(args);
    if (!f) return ADM_USAGE;
    long user = 0;
    if (!adm_user_arg(args.words[0], user)) return ADM_USAGE;
    const char* file = args.words[1];
    Taking t{file, {}, 0, 0};
    {
        std::string data;
        if (int code = adm_read_import_file(file, data)) return code;
        AdmReadOut out{[&t](AdmCard& c) { t.card(c); },
                       [&t](long where, const std::string& why) { t.record_left_out(where, why); }};
        std::string why;
        if (!f->read(data, out, why)) {
            adm_error("%s: not a %s file: it %s", file, f->name, why.c_str());
            return ADM_FILE;
        }
    }
    // The file's bytes are gone; its entries keep only the room they fill.
    t.taken.shrink();
    const size_t left_out = t.left_out;

    if (!adm_enter_door_dir(args)) return ADM_FILE;
    AdmHeldLock lock;
    char name[16];
    book_path(name, sizeof name, user);
    switch (book_lock_take(user, lock.handle)) {
    case BookLock::InUse:
        return adm_refuse_held(name);
    case BookLock::Unusable:
        adm_error("%s: the book lock cannot be used here; going on without it", name);
        break;
    case BookLock::Taken:
        break;
    }
    AdmBook b;
    BookRead r = adm_load_book(user, b, lock.handle >= 0);
    if (r == BookRead::Missing) {
        if (!args.owner) {
            adm_error("%s: no such book; give the caller's name as the BBS has it with --owner NAME", name);
            return ADM_FILE;
        }
    } else if (r != BookRead::Ok) {
        return adm_book_failure(b, r);
    }
    for (const AdmFinding& d : b.damage)
        if (blocks_import(d.what)) {
            adm_error("%s is damaged (%s); see pelvadm verify %ld, then pelvadm repair %ld", b.file.c_str(),
                      d.detail.c_str(), user, user);
            return ADM_PROBLEM;
        }
    if (args.owner) {
        if (r == BookRead::Ok && book_compare(args.owner, b.owner) != 0) {
            adm_error("%s belongs to %s, not to %s; nothing written", b.file.c_str(), b.owner, args.owner);
            return ADM_USAGE;
        }
        if (r == BookRead::Missing) copy_field(b.owner, args.owner);
    }
    // What the write compares the book on disk with (once a missing book
    // was restored from its temporary, as the load does); the merge reads
    // the old entries from it.
    BookCopy loaded = adm_loaded_copy(b, r);
    const size_t before = loaded.entries.size();
    for (const AdmFinding& d : b.damage)
        if (d.what == Damage::OutOfOrder || d.what == Damage::Duplicate) {
            adm_say("%s was out of order or held an address twice: it is written sorted, each address once",
                    b.file.c_str());
            break;
        }
    if (args.replace && t.taken.items.empty()) {
        adm_error("%s: nothing taken in from %s; --replace would leave the book empty, so it is left as it was",
                  b.file.c_str(), file);
        return ADM_PROBLEM;
    }
    if (args.replace && r == BookRead::Ok) {
        char bak[24];
        if (!adm_keep_old(b, bak, sizeof bak)) {
            adm_error("%s: the old book cannot be kept as %s; nothing written", b.file.c_str(), bak);
            return ADM_FILE;
        }
        adm_say("%s: the old book is kept as %s", b.file.c_str(), bak);
    }
    const std::vector<AdmEntry> none;
    const std::vector<AdmEntry>& old_entries = args.replace ? none : loaded.entries;
    AdmMerged m = adm_merge(old_entries, std::move(t.taken));
    const size_t entries = m.entries.size();
    for (const auto& d : m.duplicates)
        adm_say("%s: line %ld: %s is in the book already as %s; left as it is", file, d.where,
                cp437_to_utf8(d.given.c_str()).c_str(), cp437_to_utf8(d.kept.c_str()).c_str());
    if (!adm_write_book(b.file.c_str(), loaded, b.owner, std::move(m.entries))) {
        adm_error("%s: cannot be written; the book is as it was", b.file.c_str());
        return ADM_FILE;
    }
    adm_say("%s: %lu added, %lu already there, %lu left out; %lu entries (were %lu)", b.file.c_str(),
            static_cast<unsigned long>(m.added), static_cast<unsigned long>(m.duplicates.size()), static_cast<unsigned long>(left_out),
            static_cast<unsigned long>(entries), static_cast<unsigned long>(before));
    return left_out ? ADM_PROBLEM : ADM_OK;
}
