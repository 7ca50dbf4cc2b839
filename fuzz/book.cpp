// The caller's book PV<n>.ADD and ADDRESS.DAT through read_add, then edits
// as the session screen makes them, then write_user and a second read_add:
// the book read back is the book written.
//
// Input: byte 0: flags, byte 1: the user number, then parts separated by
// kFuzzSeparator: the caller's name (a drop-file line), the book file,
// ADDRESS.DAT, and the edits, one a line:
//   A<address>TAB<note>      add, as typed at the Add screen
//   D<k>[p]                  delete entry k (a byte, modulo the count);
//                            p: the entry before it is known
//   E<k>[p]<address>TAB<note>  edit entry k into a new address and note
// flags bit 0: the book file exists; bit 1: ADDRESS.DAT exists; bit 2: the
// internet option is NONE (else empty); bit 3: the book's name in lower case.
//
// When the book loaded is in order and free of duplicates (every book the
// door writes is), a model of the list follows every edit and the list must
// stay ordered by the book comparison without duplicates.
#include <algorithm>
#include <cstring>

#include "common/bounded.h"
#include "fuzz/support/door_session.h"
#include "fuzz/support/fuzz_support.h"
#include "pelvane/pelvane.h"

namespace {

const std::string kDir = "book/";

struct Entry {
    std::string address, note;
    bool operator==(const Entry& o) const { return address == o.address && note == o.note; }
};
using Book = std::vector<Entry>;

// The book comparison, written out on its own: a-z folded, unsigned bytes.
int fold_compare(const std::string& a, const std::string& b) {
    auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++) {
        int d = fold(static_cast<unsigned char>(a[i])) - fold(static_cast<unsigned char>(b[i]));
        if (d) return d;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool ordered(const Book& b) {
    for (size_t i = 1; i < b.size(); i++)
        if (fold_compare(b[i - 1].address, b[i].address) >= 0) return false;
    return true;
}

Book snapshot(size_t limit) {
    Book b;
    for (const AddressEntry* e = head; e; e = e->next) {
        fuzz_check(b.size() < limit, "the list ends");
        FUZZ_FIELD(e->address);
        FUZZ_FIELD(e->note);
        b.push_back({e->address, e->note});
    }
    return b;
}

AddressEntry* entry_at(size_t k, AddressEntry** prev) {
    *prev = nullptr;
    AddressEntry* e = head;
    for (size_t i = 0; i < k; i++) {
        *prev = e;
        e = e->next;
    }
    return e;
}

// A drop-file line as the caller's name: up to LF, CR dropped, 25
// characters, trailing blanks trimmed.
std::string caller_name(const std::string& part) {
    std::string name;
    for (char c : part) {
        if (c == '\n' || c == '\0' || c == '\x1a') break;
        if (c != '\r') name += c;
    }
    name.resize(std::min<size_t>(name.size(), 25));
    copy_field(user_name, name.c_str());
    truncsp(user_name);
    return user_name;
}

// Text as the line editor lets it be typed: no control keys, at most max.
std::string typed(const std::string& text, size_t max) {
    std::string t;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 32 && c != 127 && t.size() < max) t += c;
    return t;
}

// The screen's blank answer: what sorts before 36 blanks, and any longer
// run of blanks (typed text holds no TAB: the editor turns it into blanks).
bool blank_answer(const std::string& text) {
    return fold_compare(text, std::string(36, ' ')) < 0 || text.find_first_not_of(' ') == std::string::npos;
}

struct Typed {
    bool ok;
    std::string address, note;
};

Typed typed_entry(const std::string& line) {
    size_t tab = line.find('\t');
    Typed t{false, typed(line.substr(0, tab), 70), ""};
    if (blank_answer(t.address)) return t;
    t.note = tab == std::string::npos ? "" : typed(line.substr(tab + 1), 35);
    if (blank_answer(t.note)) t.note = "None";
    t.ok = true;
    return t;
}

// An entry as the book keeps it: a file line cannot start with blanks.
Entry stored(const Typed& t) {
    return {t.address.substr(t.address.find_first_not_of(' ')), t.note.substr(t.note.find_first_not_of(' '))};
}

void model_add(Book& m, const Typed& t) {
    Entry n = stored(t);
    auto at = std::find_if(m.begin(), m.end(), [&](const Entry& e) { return fold_compare(e.address, n.address) >= 0; });
    if (at != m.end() && fold_compare(at->address, n.address) == 0) return;
    m.insert(at, n);
}

// Runs one edit line on the list (and on the model when there is one).
void edit(const std::string& line, Book* model) {
    if (line.empty()) return;
    size_t before = snapshot(100000).size();
    if (line[0] == 'A') {
        Typed t = typed_entry(line.substr(1));
        if (!t.ok) return;
        add_address(t.address.c_str(), t.note.c_str());
        if (model) model_add(*model, t);
        size_t after = snapshot(100000).size();
        fuzz_check(after == before || after == before + 1, "an add adds at most one entry");
        return;
    }
    if ((line[0] != 'D' && line[0] != 'E') || line.size() < 2 || before == 0) return;
    size_t k = static_cast<unsigned char>(line[1]) % before;
    bool known = line.size() > 2 && line[2] == 'p';
    AddressEntry* prev;
    AddressEntry* e = entry_at(k, &prev);
    Typed t{};
    if (line[0] == 'E') {
        t = typed_entry(line.substr(known ? 3 : 2));
        if (!t.ok) return;   // a blank address leaves the entry as it was
    }
    del_address(known ? prev : nullptr, e);
    fuzz_check(snapshot(100000).size() == before - 1, "a delete removes exactly one entry");
    if (model) model->erase(model->begin() + static_cast<long>(k));
    if (line[0] == 'E') {
        add_address(t.address.c_str(), t.note.c_str());
        if (model) model_add(*model, t);
    }
}

void clean_dir() {
    for (const char* f : {"PV%u.ADD", "pv%u.add", "ADDRESS.DAT"}) {
        char name[32];
        snprintf(name, sizeof name, f, static_cast<unsigned>(user_number));
        fuzz_remove(kDir + name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint8_t flags = data[0];
    std::vector<std::string> parts = fuzz_parts(data + 2, size - 2, 4);
    FuzzSession s(UM_ANSI | UM_COLOR, 24);
    pelvane_settings_defaults();
    book_clear();
    user_number = data[1];
    caller_name(parts[0]);
    fuzz_write(kDir + ".keep", "");
    FuzzInDir in_dir(fuzz_dir() + kDir);
    clean_dir();
    char book_name[32];
    snprintf(book_name, sizeof book_name, flags & 8 ? "pv%u.add" : "PV%u.ADD", static_cast<unsigned>(user_number));
    if (flags & 1) fuzz_write(kDir + book_name, parts[1]);
    if (flags & 2) fuzz_write(kDir + "ADDRESS.DAT", parts[2]);
    const char* option = flags & 4 ? "NONE" : "";

    std::vector<std::string> edits;
    for (size_t at = 0; at < parts[3].size();) {
        size_t end = parts[3].find('\n', at);
        if (end == std::string::npos) end = parts[3].size();
        edits.push_back(parts[3].substr(at, end - at));
        at = end + 1;
    }
    // One key for every pause the load and the edits may bring.
    s.term.keys(std::string(edits.size() + 8, ' '));

    int code = exit_code_of([&] { read_add(option); });
    fuzz_check(code == -1, "the book loads without ending the program");
    Book loaded = snapshot(1u << 20);
    bool in_order = ordered(loaded);
    Book model = loaded;
    for (const std::string& line : edits) {
        code = exit_code_of([&] { edit(line, in_order ? &model : nullptr); });
        fuzz_check(code == -1, "an edit does not end the program");
        if (in_order) {
            Book now = snapshot(1u << 20);
            fuzz_check(ordered(now), "the book stays ordered without duplicates");
            fuzz_check(now == model, "the book holds what was added and not deleted");
        }
    }

    Book written = snapshot(1u << 20);
    for (Entry& e : written)
        if (e.note.find_first_not_of(" \t\v\f") == std::string::npos) e.note = "None";
    fuzz_check(write_user() == 0, "the book is written");
    book_clear();
    s.term.take_output();
    code = exit_code_of([&] { read_add(option); });
    fuzz_check(code == -1, "the written book loads");
    fuzz_check(s.term.out.find("PV") == std::string::npos, "the written book is the caller's own");
    fuzz_check(snapshot(1u << 20) == written, "the book read back is the book written");
    book_clear();
    return 0;
}
