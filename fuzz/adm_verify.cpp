// pelvadm verify's book reader: the input is PV12.ADD, loaded by
// adm_load_book as verify loads it, then by the door's own read_add.
// Checks: every field terminated; every finding at an entry names one
// that exists; the entries are exactly the ones the door loads (when the
// owner line is the caller's, so that the door keeps the book).
#include <string>
#include <vector>

#include "fuzz/support/door_session.h"
#include "fuzz/support/fuzz_support.h"
#include "book/book_writer.h"
#include "common/bounded.h"
#include "pelvadm/adm.h"
#include "pelvane/pelvane.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = "verify/";
    fuzz_write(dir + "PV12.ADD", data, size);
    FuzzInDir in_dir(fuzz_dir() + dir);
    AdmBook b;
    BookRead r = adm_load_book(12, b, true);
    fuzz_check(r == BookRead::Ok, "a plain file is read");
    FUZZ_FIELD(b.owner);
    for (const AdmEntry& e : b.entries) {
        FUZZ_FIELD(e.address);
        FUZZ_FIELD(e.note);
    }
    for (const AdmFinding& d : b.damage)
        fuzz_check(d.line >= 0 && static_cast<size_t>(d.line) <= b.entries.size(), "a finding names an entry there");
    fuzz_check(!adm_finding_text(AdmFinding{Damage::CtrlZ, 0, "x"}).empty(), "a finding has a text");

    // The door's load of the same bytes, when it keeps the book as it is.
    bool owned = !book_is_blank(b.owner) && std::string(b.owner).size() <= 25 &&
                 std::string(b.owner).find_first_of("\t\v\f") == std::string::npos &&
                 std::string(b.owner).back() != ' ' && static_cast<unsigned char>(b.owner[0]) > ' ';
    if (!owned) return 0;
    FuzzSession s(UM_ANSI | UM_COLOR, 24);
    pelvane_settings_defaults();
    book_clear();
    user_number = 12;
    copy_field(user_name, b.owner);
    s.term.keys(std::string(8, ' '));
    int code = exit_code_of([&] { read_add(""); });
    fuzz_check(code == -1, "the door loads the book");
    size_t n = 0;
    for (const AddressEntry* e = head; e; e = e->next, n++) {
        fuzz_check(n < b.entries.size(), "the door loads no more entries than verify");
        fuzz_check(std::string(e->address) == b.entries[n].address && std::string(e->note) == b.entries[n].note,
                   "the door loads the entries verify reads");
    }
    fuzz_check(n == b.entries.size(), "the door loads every entry verify reads");
    book_clear();
    return 0;
}
