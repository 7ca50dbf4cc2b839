// Figure 5: the bytes the real door writes to the caller for its first
// page (nine entries), for an ANSI colour caller and for a caller without
// ANSI, against the characters a person sees on that page.  The overhead is
// what the attribute changes, the clear screen and the line ends cost.
#include <string>

#include "bench/driver/ansi.h"
#include "bench/driver/figures.h"
#include "bench/driver/trees.h"

namespace {

const int kTimeoutMs = 15000;

struct Count {
    size_t bytes = 0, visible = 0, escapes = 0, sequences = 0, changes = 0, controls = 0;
};

Count count_page(const std::string& page) {
    Count c;
    c.bytes = page.size();
    bool after_escape = false;
    for (size_t i = 0; i < page.size();) {
        unsigned char b = static_cast<unsigned char>(page[i]);
        if (b == 0x1b) {
            size_t n = escape_length(page, i);
            c.escapes += n;
            c.sequences++;
            // Sequences that follow each other make one change on the screen.
            if (!after_escape) c.changes++;
            after_escape = true;
            i += n;
            continue;
        }
        after_escape = false;
        if (b < 0x20 || b == 0x7f)
            c.controls++;
        else
            c.visible++;
        i++;
    }
    return c;
}

// The page: everything up to the menu prompt and the attribute codes that
// follow it, before the echo of the Q.
bool first_page(const BenchOptions& o, bbsfix::Terminal terminal, std::string& page, std::string& why) {
    TreeKind kind;
    kind.terminal = terminal;
    BenchTree t(o.bin_dir, kind);
    Child c;
    if (!c.start(t.door("Q", false), why)) return false;
    std::string out;
    ChildExit ex = c.wait(kTimeoutMs, &out);
    size_t end = menu_prompt_end(out);
    if (!ex.ok || ex.code != 0 || end == std::string::npos) {
        why = "the visit did not show its menu and end";
        return false;
    }
    page = out.substr(0, end);
    return true;
}

void page_row(const BenchOptions& o, Table& table, const char* id, const char* who, bbsfix::Terminal terminal) {
    std::string name = std::string("Bytes written for one page (first page, 9 entries), ") + who;
    std::string page, why;
    if (!first_page(o, terminal, page, why)) {
        table.failed(id, name, why, "reported");
        return;
    }
    Count c = count_page(page);
    std::string escapes = c.sequences ? std::to_string(c.escapes) + " in " + std::to_string(c.sequences) +
                                            " escape sequences for " + std::to_string(c.changes) + " changes"
                                      : std::string("no escape sequences");
    std::string value =
        std::to_string(c.bytes) + " bytes (" + escapes + ", " + std::to_string(c.controls) + " control)";
    table.add({id, name, value, "visible characters: " + std::to_string(c.visible),
               ratio_text(static_cast<double>(c.bytes), static_cast<double>(c.visible)), "reported", "-"});
}

}  // namespace

void page_figures(const BenchOptions& o, Table& table) {
    page_row(o, table, "5a", "ANSI colour caller", bbsfix::Terminal::Color);
    page_row(o, table, "5b", "caller without ANSI", bbsfix::Terminal::Plain);
}
