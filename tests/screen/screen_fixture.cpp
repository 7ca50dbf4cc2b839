// The in-process visit fixture of the session screen tests.
#include "tests/screen/screen_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/bounded.h"
#include "doorkit/kit.h"
#include "mylibs/bbsio.h"
#include "pelvane/pelvane.h"
#include "pelvane/version.h"
#include "pelvane/screen.h"

namespace fs = std::filesystem;

namespace {

// Only trailing blanks go. Blanks at the front stay, so a wrongly shifted column still shows up in
// a comparison.
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Empty pieces are kept: "a\f\fb" split at "\f" gives "a", "" and "b", and text without the
// separator comes back as one piece. `sep` must not be empty, because `from` would then never
// advance.
std::vector<std::string> split(const std::string& text, const std::string& sep) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        size_t at = text.find(sep, from);
        if (at == std::string::npos) {
            parts.push_back(text.substr(from));
            return parts;
        }
        parts.push_back(text.substr(from, at - from));
        from = at + sep.size();
    }
}

// "\xba  N  \xba " address(25) " \xba Note: " note(35) " \xba"
bool parse_row(const std::string& line, ShownRow& row) {
    // The length is checked first, which keeps the fixed offsets below in range. They add up as 8
    // bytes before the address, 25 of address, 9 of " \xba Note: ", 35 of note and 2 at the end,
    // 79 in all.
    if (line.size() != 79 || line[0] != '\xba' || line.compare(1, 2, "  ") != 0) return false;
    if (line[3] < '1' || line[3] > '9' || line.compare(4, 4, "  \xba ") != 0) return false;
    row.address = rtrim(line.substr(8, 25));
    row.note = rtrim(line.substr(42, 35));
    return true;
}

}  // namespace

std::vector<ShownPage> list_pages(const std::string& out) {
    std::vector<ShownPage> pages;
    for (const std::string& screen : split(out, "\f")) {
        ShownPage page;
        for (const std::string& line : split(screen, "\r\n")) {
            ShownRow row;
            if (parse_row(line, row)) page.push_back(row);
        }
        // A piece between form feeds that holds no table row, such as the help screen, is no
        // drawing and is left out. The same page drawn twice counts twice.
        if (!page.empty()) pages.push_back(page);
    }
    return pages;
}

std::vector<std::string> addresses_of(const ShownPage& page) {
    std::vector<std::string> a;
    for (const ShownRow& r : page) a.push_back(r.address);
    return a;
}

void ScreenVisit::SetUp() {
    bbsio_reset_all();
    user_misc = 0;
    user_rows = 24;
    user_number = 12;
    copy_field(user_name, "Test Caller");
    copy_field(user_realname, "Terry Caller");
    node_num = 3;
    user_level = 10;
    timeleft = 3600;
    starttime = static_cast<int32_t>(host_time());
    sec_warn = 120;
    sec_timeout = 180;

    copy_field(internet, "NONE");
    copy_field(c_sen, "\1g");
    copy_field(c_ndt, "\1g\1h");
    copy_field(c_bord, "\1b\1h");
    copy_field(c_head, "\1c\1h");
    copy_field(c_num, "\1w\1h");
    copy_field(c_adds, "\1m\1h");
    copy_field(c_input, "\1y\1h");
    copy_field(c_info, "\1c");
    copy_field(c_empt, "\1k\1h");
    copy_field(int_add, "bbs.example");
    copy_field(fido_add, "1:234/5");
    copy_field(qwk_add, "PELVBBS");
    realnames = 0;
    copy_field(kit_control.kit_prog_name, PELV_PROGRAM_NAME);

    char templ[] = "/tmp/pelv-screen-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    exec = std::string(templ) + "/";
    fs::create_symlink(PELV_BIN_DIR "/baja", exec + "baja");

    book_clear();
    head = nullptr;
}

void ScreenVisit::TearDown() {
    book_clear();
    head = nullptr;
    std::error_code ec;
    // The error_code overload reports a failed removal in `ec` instead of throwing out of
    // TearDown.
    fs::remove_all(exec, ec);
}

void ScreenVisit::book(const std::vector<std::string>& addresses) {
    for (const std::string& a : addresses) add_address(a.c_str(), ("note of " + a).c_str());
}

void ScreenVisit::book_with_notes(const std::vector<ShownRow>& entries) {
    for (const ShownRow& e : entries) add_address(e.address.c_str(), e.note.c_str());
}

int ScreenVisit::visit(const std::string& keys, const char* mode_word) {
    term.keys(keys);
    // A forced end inside showuser is caught by exit_code_of and becomes the return value, so the
    // test process goes on. `out` is then replaced, not appended to, by this visit's output.
    int code = exit_code_of([&] { showuser(exec.c_str(), mode_word, internet, tz); });
    out = term.take_output();
    return code;
}

std::vector<std::string> ScreenVisit::book_addresses() const {
    std::vector<std::string> a;
    for (AddressEntry* e = head; e; e = e->next) a.push_back(e->address);
    return a;
}

std::vector<ShownRow> ScreenVisit::book_entries() const {
    std::vector<ShownRow> a;
    for (AddressEntry* e = head; e; e = e->next) a.push_back({e->address, e->note});
    return a;
}

std::string ScreenVisit::script() const {
    // Binary mode keeps the line ends as written. If the file cannot be opened, nothing is copied
    // and the result is empty.
    std::ifstream f(exec + "pelv3.src", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string ScreenVisit::sent() const {
    std::string s = script();
    if (s.rfind("print ", 0) == 0) return "QUIT";
    const std::string start = "setstr \"";
    if (s.rfind(start, 0) != 0) return "";
    size_t end = s.find("\\r\"", start.size());
    return end == std::string::npos ? "" : s.substr(start.size(), end - start.size());
}

std::string box(int i) {
    char b[32];
    // The two-digit padding keeps text order equal to number order from 0 to 99: box02 comes
    // before box10, while box2 would come after it.
    snprintf(b, sizeof b, "box%02d@node.example", i);
    return b;
}

std::vector<std::string> rows(std::vector<int> numbers) {
    std::vector<std::string> v;
    for (int i : numbers) v.push_back(box(i));
    // Short lists are filled up to the nine rows of a drawing, and a longer list would be cut to
    // nine.
    v.resize(9, "Empty");
    return v;
}

// Both ends are included: range(10, 12) gives box10, box11, box12 and six "Empty" rows.
std::vector<std::string> range(int from, int to) {
    std::vector<int> n;
    for (int i = from; i <= to; i++) n.push_back(i);
    return rows(n);
}
