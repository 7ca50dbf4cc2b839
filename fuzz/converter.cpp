// Release 1.0 books through the converter, run in-process as "pelvcnv 1"
// in a scratch folder, and the new books it writes read back by the door.
//
// Input: parts separated by kFuzzSeparator: USER0.ADD, then USER1.ADD
// (absent when empty).
//
// The old files' line rule is modelled here on its own: the new book must
// hold the old name line and every old address in order, each with the
// note "None", and the door must load exactly those entries.
#include <algorithm>
#include <cstring>

#include "common/bounded.h"
#include "fuzz/support/door_session.h"
#include "fuzz/support/fuzz_support.h"
#include "pelvane/pelvane.h"
#include "pelvcnv/convert.h"

namespace {

const std::string kDir = "cnv/";

void quiet(const char*) {}

// Lines of an old file: CR and NUL dropped, a Ctrl-Z with only white space
// (and more Ctrl-Z) after it ends it and one before more text is dropped,
// line 1 from the first byte, white space skipped before every later line,
// each line cut to its size (25 for the name, 70 for an address).
std::vector<std::string> old_lines(const std::string& file) {
    std::string bytes;
    for (size_t i = 0; i < file.size(); i++) {
        char c = file[i];
        if (c == '\x1a') {
            if (file.find_first_not_of(std::string(" \t\n\r\v\f\x1a\0", 8), i) == std::string::npos) break;
            continue;
        }
        if (c != '\r' && c != '\0') bytes += c;
    }
    std::vector<std::string> lines;
    size_t at = 0;
    bool first = true;
    while (at <= bytes.size()) {
        if (!first) {
            while (at < bytes.size() && strchr(" \t\n\v\f", bytes[at])) at++;
            if (at == bytes.size()) break;
        } else if (bytes.empty()) {
            break;
        }
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(at, std::min<size_t>(end - at, first ? 25 : 70)));
        at = end + 1;
        first = false;
    }
    return lines;
}

void check_user(int n, const std::string& old) {
    std::vector<std::string> lines = old_lines(old);
    std::string name = lines.empty() ? "" : lines[0];
    std::string expected = name + "\r\n";
    for (size_t i = 1; i < lines.size(); i++) expected += lines[i] + "\r\nNone\r\n";
    std::string got;
    std::string pv = "PV" + std::to_string(n) + ".ADD";
    fuzz_check(fuzz_read(kDir + pv, &got), "a new book for every old one");
    fuzz_check(got == expected, "the new book holds the old name and addresses, each with None");

    bbsio_reset_session();
    user_number = static_cast<uint16_t>(n);
    copy_field(user_name, name.c_str());
    book_clear();
    FakeTerminal* t = FakeTerminal::current;
    t->take_output();
    int code = exit_code_of([] { read_add("NONE"); });
    fuzz_check(code == -1 && t->out.find("PV") == std::string::npos, "the door takes the new book as the caller's");
    size_t i = 1;
    for (const AddressEntry* e = head; e; e = e->next, i++) {
        fuzz_check(i < lines.size() && lines[i] == e->address, "the door loads the old addresses in order");
        fuzz_check(strcmp(e->note, "None") == 0, "every converted address has the note None");
    }
    fuzz_check(i == std::max<size_t>(lines.size(), 1), "the door loads every old address");
    book_clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = fuzz_parts(data, size, 2);
    FuzzSession s(0, 24);
    s.term.keys(std::string(8, ' '));
    pelvane_settings_defaults();
    fuzz_write(kDir + ".keep", "");
    FuzzInDir in_dir(fuzz_dir() + kDir);
    for (const char* f : {"USER0.ADD", "USER1.ADD", "PV0.ADD", "PV1.ADD"}) fuzz_remove(kDir + f);
    fuzz_write(kDir + "USER0.ADD", parts[0]);
    if (!parts[1].empty()) fuzz_write(kDir + "USER1.ADD", parts[1]);

    cnv_reset();
    cnv.out = quiet;
    char prog[] = "pelvcnv", arg[] = "1";
    char* argv[] = {prog, arg, nullptr};
    fuzz_check(pelvcnv_main(2, argv) == CNV_EXIT_DONE, "the converter completes");
    fuzz_check(cnv.head == nullptr, "the converter keeps no list after a run");
    check_user(0, parts[0]);
    if (!parts[1].empty()) check_user(1, parts[1]);
    else fuzz_check(!fexist("PV1.ADD"), "no new book without an old one");
    cnv_reset();
    return 0;
}
