// The import-format targets' shared body (see adm_import.h).
#include "fuzz/support/adm_import.h"

#include <string>
#include <vector>

#include "book/book_compare.h"
#include "book/book_writer.h"
#include "fuzz/support/fuzz_support.h"
#include "pelvadm/charset.h"
#include "pelvadm/formats.h"
#include "pelvadm/import.h"

namespace {

struct Taken {
    std::vector<AdmEntry> entries;
    long lines = 0;
};

bool clean(const char* s) {
    for (; *s; s++)
        if (static_cast<unsigned char>(*s) < 0x20 || *s == 0x7f) return false;
    return true;
}

Taken read_all(const AdmFormat& f, const std::string& data, bool& read) {
    Taken t;
    for (char c : data) t.lines += c == '\n';
    AdmReadOut out{[&](AdmCard& c) {
                       fuzz_check(c.where >= 1 && c.where <= t.lines + 1, "a card's line is within the file");
                       AdmEntry e{};
                       std::string why;
                       if (!adm_card_entry(c, e, why)) return;
                       FUZZ_FIELD(e.address);
                       FUZZ_FIELD(e.note);
                       fuzz_check(!book_is_blank(e.address) && !book_is_blank(e.note), "both fields hold text");
                       fuzz_check(clean(e.address) && clean(e.note), "no control byte in an entry");
                       t.entries.push_back(e);
                   },
                   [&](long where, const std::string& why) {
                       fuzz_check(where >= 1 && where <= t.lines + 1, "a record left out is named at its line");
                       fuzz_check(!why.empty(), "a record left out says why");
                   }};
    std::string why;
    read = f.read(data, out, why);
    fuzz_check(read || !why.empty(), "a file refused says why");
    return t;
}

}  // namespace

void fuzz_adm_import(const char* format, const uint8_t* data, size_t size) {
    const AdmFormat* f = adm_format(format);
    fuzz_check(f != nullptr, "the format is known");
    bool read = false;
    Taken first = read_all(*f, std::string(reinterpret_cast<const char*>(data), size), read);
    if (first.entries.empty()) return;
    // What was taken, exported and read back: the same entries.
    std::vector<AdmCard> cards;
    for (const AdmEntry& e : first.entries) {
        AdmCard c;
        c.address = cp437_to_utf8(e.address);
        c.note = cp437_to_utf8(e.note);
        cards.push_back(c);
    }
    Taken again = read_all(*f, f->write(cards), read);
    fuzz_check(read, "an export reads back");
    fuzz_check(again.entries.size() == first.entries.size(), "an export reads back with every entry");
    for (size_t i = 0; i < first.entries.size(); i++) {
        fuzz_check(book_compare(again.entries[i].address, first.entries[i].address) == 0 &&
                       std::string(again.entries[i].address) == first.entries[i].address,
                   "an export reads back with the same addresses");
        fuzz_check(std::string(again.entries[i].note) == first.entries[i].note, "an export reads back with the same notes");
    }
}
