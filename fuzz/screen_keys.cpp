// Key streams through the whole visit: the caller's book loaded, the
// session screen driven by the keys (paging, add, edit, delete, help,
// other, the hot keys with their real screens), then the book written back
// and read again, as the door does.
//
// Input: byte 0: bit 0 ANSI caller, bit 1 the system uses real names,
// bit 2 the internet option is a gateway (else NONE), bit 3 the system's
// addresses are NONE; byte 1: the screen's length; then parts separated by
// kFuzzSeparator: the book file, the keys, the caller's real name.
//
// The screen edits the book only through add_address and del_address, so a
// book that is in order and free of duplicates stays so; whatever the
// visit did, the book read back is the book written.
#include <cstring>

#include "common/bounded.h"
#include "doorkit/kit.h"
#include "fuzz/support/door_session.h"
#include "fuzz/support/fuzz_tree.h"
#include "fuzz/support/fuzz_support.h"
#include "pelvane/pelvane.h"
#include "pelvane/version.h"

namespace {

const std::string kDir = "screen/";

struct Entry {
    std::string address, note;
    bool operator==(const Entry& o) const { return address == o.address && note == o.note; }
};
using Book = std::vector<Entry>;

Book snapshot() {
    Book b;
    for (const AddressEntry* e = head; e; e = e->next) {
        fuzz_check(b.size() < 100000, "the list ends");
        FUZZ_FIELD(e->address);
        FUZZ_FIELD(e->note);
        b.push_back({e->address, e->note});
    }
    return b;
}

bool ordered(const Book& b) {
    for (size_t i = 1; i < b.size(); i++)
        if (book_compare(b[i - 1].address.c_str(), b[i].address.c_str()) >= 0) return false;
    return true;
}

// A drop-file line: up to LF, CR dropped, cut to 25, trailing blanks gone.
void set_line(char* field, size_t size, const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\0' || c == '\x1a') break;
        if (c != '\r' && line.size() < 25) line += c;
    }
    copy_bounded(field, size, line.c_str());
    truncsp(field);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint8_t flags = data[0];
    std::vector<std::string> parts = fuzz_parts(data + 2, size - 2, 3);
    FuzzSession s(flags & 1 ? UM_ANSI | UM_COLOR : 0, static_cast<int8_t>(data[1]));
    fuzz_session_in_tree();
    sec_warn = 120;
    sec_timeout = 180;
    kit_control_reset();
    copy_field(kit_control.kit_prog_name, PELV_PROGRAM_NAME);
    pelvane_settings_defaults();
    realnames = flags & 2 ? 'Y' : 'N';
    copy_field(internet, flags & 4 ? "gate@uucp.example" : "NONE");
    if (flags & 8) {
        copy_field(int_add, "NONE");
        copy_field(fido_add, "NONE");
        copy_field(qwk_add, "NONE");
    }
    set_line(user_realname, sizeof user_realname, parts[2]);
    book_clear();

    fuzz_write(kDir + "exec/.keep", "");
    FuzzInDir in_dir(fuzz_dir() + kDir);
    fuzz_remove(kDir + "exec/pelv2.src");
    fuzz_write(kDir + "PV2.ADD", std::string(user_name) + "\r\n" + parts[0]);
    std::string exec = fuzz_dir() + kDir + "exec/";

    s.term.keys(parts[1]);
    int code = exit_code_of([&] { read_add(internet); });
    fuzz_check(code == -1 || code == 0, "loading ends the program only as the caller leaves");
    bool in_order = code == -1 && ordered(snapshot());
    if (code == -1) code = exit_code_of([&] { showuser(exec.c_str(), "EMAIL", internet, "TZ=UTC0"); });
    fuzz_check(code == -1 || code == 0, "the visit ends the program only as the caller leaves");
    fuzz_check(line_copy_sound(), "line copy within 512 bytes");
    FUZZ_FIELD(wordwrap);
    Book after = snapshot();
    if (in_order) fuzz_check(ordered(after), "the book stays ordered without duplicates");

    if (code == -1) {
        fuzz_check(fexist((exec + "pelv2.src").c_str()), "a visit that ends hands over a script");
        for (Entry& e : after)
            if (e.note.find_first_not_of(" \t\v\f") == std::string::npos) e.note = "None";
        s.term.end_of_input_when_empty(true);
        s.term.keys(std::string(4, ' '));
        fuzz_check(write_user() == 0, "the book is written");
        book_clear();
        s.term.take_output();
        fuzz_check(exit_code_of([] { read_add("NONE"); }) == -1, "the written book loads");
        fuzz_check(s.term.out.find("PV") == std::string::npos, "the written book is the caller's own");
        fuzz_check(snapshot() == after, "the book read back is the book written");
    }
    book_clear();
    fuzz_close_nodefile();
    return 0;
}
