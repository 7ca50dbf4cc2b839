// The book lock an import or a repair holds, the refusal while a door has
// the book open, and the book written whole like the door's write-back.
#include "book/book_writer.h"
#include "host/host.h"
#include "pelvadm/import.h"

AdmHeldLock::~AdmHeldLock() {
    if (handle >= 0) host_close(handle);
}

bool adm_write_book(const char* name, const char* owner, const std::vector<AdmEntry>& entries) {
    BookWriter out;
    if (!out.open(name)) return false;
    out.owner(owner);
    for (const AdmEntry& e : entries) out.entry(e.address, e.note);
    return out.commit();
}

int adm_refuse_held(const char* book) {
    adm_error("%s: a door has it open now (its caller is on a node); nothing written", book);
    return ADM_HELD;
}
