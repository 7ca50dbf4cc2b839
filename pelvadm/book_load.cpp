// A caller's book loaded whole, as the door would load it, with every
// piece of damage the door would trip over noted where it is.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "book/book_compare.h"
#include "book/book_lines.h"
#include "book/book_lock.h"
#include "book/book_reader.h"
#include "book/book_writer.h"
#include "common/bounded.h"
#include "host/host.h"
#include "pelvadm/adm.h"
#include "pelvadm/charset.h"

namespace {

// The longest user name the BBS hands the door: a longer owner line never
// matches a caller, and the door replaces the book at the next visit.
constexpr size_t OWNER_MAX = 25;

// Declared apart from its body because GCC accepts an attribute after the parameter list only on a
// declaration; it lets the compiler check the arguments against the format.
std::string text(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string text(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vformat_bounded(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

bool has_control(const char* s) {
    for (; *s; s++) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as control bytes.
        unsigned char c = static_cast<unsigned char>(*s);
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

// The len argument is the length of the line as read, value the part that was kept, and size
// includes the NUL. With size 41, a line of 40 characters fits and one of 41 is reported as cut to
// 40. One field can give both findings.
void note_field(AdmBook& b, long entry, const char* what, const char* value, size_t len, size_t size, Damage long_kind) {
    if (len >= size)
        b.damage.push_back({long_kind, entry,
                            text("%s of %lu characters; the door keeps the first %lu", what,
                                 static_cast<unsigned long>(len), static_cast<unsigned long>(size - 1))});
    if (has_control(value)) b.damage.push_back({Damage::ControlBytes, entry, text("%s holds control bytes", what)});
}

// The owner line and the entries, as the door pairs them, with the damage
// each line shows.
void read_lines(BookEntryReader& in, AdmBook& b) {
    size_t len = 0;
    in.owner(b.owner, sizeof b.owner, &len);
    if (book_is_blank(b.owner)) b.damage.push_back({Damage::OwnerEmpty, 0, "the owner's name line is empty"});
    else if (len > OWNER_MAX)
        b.damage.push_back({Damage::OwnerLong, 0,
                            text("the owner's name has %lu characters, more than any user name (%lu): the door "
                                 "will replace the book", static_cast<unsigned long>(len), static_cast<unsigned long>(OWNER_MAX))});
    AdmEntry e{};
    BookEntryRead r;
    for (long n = 1; in.entry(e, &r); n++) {
        note_field(b, n, "address", e.address, r.address_length, sizeof e.address, Damage::AddressLong);
        if (r.has_note) note_field(b, n, "note", e.note, r.note_length, sizeof e.note, Damage::NoteLong);
        else b.damage.push_back({Damage::LoneAddress, n, text("%s has no note line", e.address)});
        b.entries.push_back(e);
        e = AdmEntry{};
    }
}

// Compares neighbours only, so a repeated address counts as a duplicate just when the two stand
// together: A, B, A reports entry 3 as out of order. Positions are entry numbers from 1, hence i +
// 1.
void note_order(AdmBook& b) {
    for (size_t i = 1; i < b.entries.size(); i++) {
        int c = book_compare(b.entries[i - 1].address, b.entries[i].address);
        long at = static_cast<long>(i + 1);
        if (c == 0)
            b.damage.push_back({Damage::Duplicate, at, text("%s is there twice", b.entries[i].address)});
        else if (c > 0)
            b.damage.push_back({Damage::OutOfOrder, at, text("%s sorts before the entry above it", b.entries[i].address)});
    }
}

struct TempSearch {
    const char* book;   // "PV12.ADD"
    const char* kept;   // "PV12.BAK", the old book a repair or import keeps
    std::vector<std::string> found;
};

void each_temp(const char* name, void* ctx) {
    auto* t = static_cast<TempSearch*>(ctx);
    if (host_is_temporary_of(name, t->book) || host_is_temporary_of(name, t->kept)) t->found.push_back(name);
}

void note_temporaries(AdmBook& b, const char* name) {
    char kept[24];
    format_bounded(kept, sizeof kept, "PV%ld.BAK", b.user);
    TempSearch t{name, kept, {}};
    host_list_dir(".", each_temp, &t);
    for (const std::string& f : t.found)
        b.damage.push_back({Damage::Temporary, 0, text("a writer's temporary %s is left beside it", f.c_str())});
}

// What the line reader passes over without a trace, found in the file's
// bytes: a Ctrl-Z byte with more after it (a DOS reader would end the file
// there), NUL bytes, and an empty line where a note belongs (the door
// skips it, so the next line becomes the note and every entry after it
// pairs up anew).
struct ByteScan {
    long line = 1;
    bool content = false;        // the current line holds a byte that counts
    long lines_after_owner = 0;  // lines with content after line 1
    long ctrl_z = 0, ctrl_z_line = 0, ctrl_z_open = 0, ctrl_z_open_line = 0;
    long nul = 0, nul_line = 0;
    long empty_note_line = 0, empty_note_entry = 0;
    long empty_line = 0;         // an empty line waiting for more to come
    long empty_entry = 0;

    void byte(int c) {
        if (c == 0) {
            if (!nul++) nul_line = line;
            return;
        }
        if (c == 0x1a) {
            if (!ctrl_z_open++) ctrl_z_open_line = line;
            return;
        }
        if (c == '\n') {
            end_line();
            return;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') return;
        if (ctrl_z_open) {
            if (!ctrl_z) ctrl_z_line = ctrl_z_open_line;
            ctrl_z += ctrl_z_open;
            ctrl_z_open = 0;
        }
        if (empty_line && !empty_note_line) {
            empty_note_line = empty_line;
            empty_note_entry = empty_entry;
        }
        empty_line = 0;
        content = true;
    }
    void end_line() {
        if (line > 1 && content) lines_after_owner++;
        // An address line without its note above: this empty line stood
        // where the note belonged.
        else if (line > 1 && lines_after_owner % 2 == 1 && !empty_line) {
            empty_line = line;
            empty_entry = lines_after_owner / 2 + 1;
        }
        content = false;
        line++;
    }
};

ByteScan scan_bytes(const char* name) {
    ByteScan s;
    HostTextIn in;
    if (!in.open(name)) return s;
    for (int c; (c = in.get()) >= 0;) s.byte(c);
    return s;
}

// As many entries as the file's lines after the owner's can pair into
// (blank lines do not count; the last line may lack its end, the last
// entry its note): room for the load, so that it never grows and never
// holds two copies at once.
size_t entries_at_most(const ByteScan& s) { return static_cast<size_t>(s.lines_after_owner + 2) / 2; }

void note_bytes(AdmBook& b, const ByteScan& s) {
    if (s.ctrl_z)
        b.damage.push_back({Damage::CtrlZ, 0,
                            text("%ld Ctrl-Z byte%s with entries after %s (the first on line %ld): the door reads "
                                 "on past %s; a DOS program would end the book there", s.ctrl_z,
                                 s.ctrl_z == 1 ? "" : "s", s.ctrl_z == 1 ? "it" : "them", s.ctrl_z_line,
                                 s.ctrl_z == 1 ? "it" : "them")});
    if (s.nul)
        b.damage.push_back({Damage::NulBytes, 0,
                            text("%ld NUL byte%s (the first on line %ld): the door passes over %s", s.nul,
                                 s.nul == 1 ? "" : "s", s.nul_line, s.nul == 1 ? "it" : "them")});
    if (s.empty_note_line) {
        long e = s.empty_note_entry;
        std::string now = e >= 1 && static_cast<size_t>(e) <= b.entries.size() ? b.entries[e - 1].note : "";
        b.damage.push_back({Damage::EmptyLine, e,
                            text("line %ld, where this entry's note belongs, is empty: the door passes over it, so "
                                 "the next line (%s) is read as the note and every entry after it pairs up anew",
                                 s.empty_note_line, now.c_str())});
    }
}

}  // namespace

const char* adm_damage_text(Damage d) {
    switch (d) {
    case Damage::OwnerEmpty: return "owner line";
    case Damage::OwnerLong: return "owner line";
    case Damage::AddressLong: return "over-long";
    case Damage::NoteLong: return "over-long";
    case Damage::LoneAddress: return "lone address";
    case Damage::ControlBytes: return "control bytes";
    case Damage::OutOfOrder: return "out of order";
    case Damage::Duplicate: return "duplicate";
    case Damage::Temporary: return "temporary";
    case Damage::CtrlZ: return "Ctrl-Z";
    case Damage::NulBytes: return "NUL bytes";
    case Damage::EmptyLine: return "empty line";
    }
    return "damage";
}

std::string adm_finding_text(const AdmFinding& f) {
    std::string detail = cp437_to_utf8(f.detail.c_str());
    if (!f.line) return text("%s: %s", adm_damage_text(f.what), detail.c_str());
    return text("entry %ld: %s: %s", f.line, adm_damage_text(f.what), detail.c_str());
}

BookRead adm_load_book(long user, AdmBook& b, bool lock_held) {
    b = AdmBook{};
    b.user = user;
    char name[16];
    book_path(name, sizeof name, user);
    b.file = name;
    HostFileInfo fi;
    if (host_file_info(name, fi) != 0) {
        // As the door does: a rename cut in two may have left the whole
        // book under a dead writer's temporary name; opening it restores it.
        BookFileReader restore;
        if (!restore.open(name) || host_file_info(name, fi) != 0) return BookRead::Missing;
    }
    char real[512];
    if (host_find(name, real, sizeof real)) {
        const char* sep = host_last_sep(real);
        b.file = sep ? sep + 1 : real;
    }
    if (fi.link) return BookRead::Link;
    if (!fi.regular) return BookRead::NotFile;
    b.bytes = fi.size;
    b.mtime = fi.mtime;
    if (fi.size > ADM_MAX_FILE) return BookRead::TooLarge;

    const ByteScan scan = scan_bytes(name);
    BookEntryReader in;
    if (!in.open(name)) return BookRead::Unreadable;
    b.entries.reserve(entries_at_most(scan));
    read_lines(in, b);
    if (in.failed()) return BookRead::Unreadable;
    b.cut = in.cut();
    note_bytes(b, scan);
    note_order(b);
    if (lock_held || !adm_book_held(user)) note_temporaries(b, b.file.c_str());
    return BookRead::Ok;
}

// Needs the b filled by the load that returned r. Every result except Ok prints one message and
// ends in ADM_FILE.
int adm_book_failure(const AdmBook& b, BookRead r) {
    const char* f = b.file.c_str();
    switch (r) {
    case BookRead::Ok: return ADM_OK;
    case BookRead::Missing: adm_error("%s: no such book (user %ld has none here)", f, b.user); break;
    case BookRead::Link: adm_error("%s: is a symbolic link; not followed", f); break;
    case BookRead::NotFile: adm_error("%s: is not a plain file", f); break;
    case BookRead::TooLarge:
        adm_error("%s: %lld bytes, more than any book (%lld); not read", f, b.bytes, ADM_MAX_FILE);
        break;
    case BookRead::Unreadable: adm_error("%s: cannot be read", f); break;
    }
    return ADM_FILE;
}

namespace {
// A book, or the temporary a rename cut in two left in a missing book's
// place (".PV12.ADD.<pid>.<k>.new"): reading it restores the book.
long user_of_name(const char* name) {
    if (name[0] != '.') return book_user_of(name);
    std::string rest = name + 1;
    size_t dot = rest.find('.');
    if (dot == std::string::npos || (dot = rest.find('.', dot + 1)) == std::string::npos) return 0;
    std::string book = rest.substr(0, dot);
    long user = book_user_of(book.c_str());
    size_t n = strlen(name);
    bool synced = n > 4 && (name[n - 3] | 0x20) == 'n' && (name[n - 2] | 0x20) == 'e' && (name[n - 1] | 0x20) == 'w';
    return user > 0 && synced && host_is_temporary_of(name, book.c_str()) ? user : 0;
}

void each_book_name(const char* name, void* ctx) {
    long user = user_of_name(name);
    if (user > 0) static_cast<std::vector<long>*>(ctx)->push_back(user);
}
}  // namespace

bool adm_book_users(std::vector<long>& users) {
    users.clear();
    if (host_list_dir(".", each_book_name, &users) != 0) return false;
    // Sorted first because unique removes only neighbouring repeats: 12, 3, 12 becomes 3, 12, 12
    // and then 3, 12.
    std::sort(users.begin(), users.end());
    // PV12.ADD and pv12.add in one folder are one book to the door.
    users.erase(std::unique(users.begin(), users.end()), users.end());
    return true;
}

bool adm_book_held(long user) {
    int h = host_open(BOOK_LOCK_FILE, HOST_RDONLY, HOST_DENY_NONE);
    if (h < 0) return false;   // no lock file: no door has taken any book
    // Asks about a range of length 1 at the user number, so a door holding another user's book
    // does not count. Any answer but 1 means not held.
    bool held = host_locked_elsewhere(h, user, 1) == 1;
    host_close(h);
    return held;
}
