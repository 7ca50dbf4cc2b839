// Bench trees and generated books (see trees.h).
#include "bench/driver/trees.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

#include "bbs/lib/wine.h"
#include "pelvane/pelvane.h"

namespace {

// PELVBBS is also the host that make_book puts in its QWK addresses.
const char kConfig[] =
    "InternetOption SUUCP\r\nTimeZone TZ=UTC0\r\nint_add bbs.example\r\nfido_add 1:234/5\r\n"
    "qwk_add PELVBBS\r\n";

const char* const kFirst[] = {"Ada", "Bert", "Cleo", "Dmitri", "Edna", "Farid", "Greta", "Hugo",
                              "Ines", "Jonas", "Kira", "Lars", "Mona", "Nils", "Olga", "Piet"};
const char* const kLast[] = {"Archer", "Brandt", "Castell", "Dunmore", "Ellery", "Falk", "Garrow",
                             "Holm", "Ivers", "Jessup", "Kettle", "Lund", "Marsh", "Norrell"};
const char* const kDomain[] = {"mail.example", "post.example.org", "bbs.example.net", "uni.example.edu"};
const char* const kNote[] = {"Sysop of the node", "Old school friend", "Works at the library",
                             "Fidonet echo moderator", "Cousin", "Met at the meeting", "Club treasurer"};

// A small deterministic generator: the same books on every run.
struct Lcg {
    uint32_t state = 12345;
    // Returns 0 to n - 1, so n must not be 0. The state wraps at 32 bits.
    uint32_t next(uint32_t n) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so the lowest 8 are dropped
        // before the remainder is taken.
        return (state >> 8) % n;
    }
};

// N comes from the array itself, so a table can grow without a count to update, though the
// generated books then change.
template <size_t N>
const char* pick(Lcg& g, const char* const (&table)[N]) {
    return table[g.next(static_cast<uint32_t>(N))];
}

// Addresses that book_compare calls equal count as one in the set, even if their bytes differ.
struct BookLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return book_compare(a.c_str(), b.c_str()) < 0;
    }
};

// Set by bench_use_wine: the Windows programs and Wine.
std::string wine_bin;
// Used only while wine_bin is not empty; an empty wine_bin means the door runs natively.
bbsfix::Wine wine;

}  // namespace

// Call this before any tree is made: the constructor picks the layout and door() picks the
// command, each by looking at wine_bin at that moment. On failure wine_bin stays as it was.
std::string bench_use_wine(const std::string& win_bin_dir, const std::string& default_prefix) {
    wine = bbsfix::find_wine(default_prefix);
    std::string why = bbsfix::prepare_wine(wine);
    if (why.empty()) wine_bin = win_bin_dir;
    return why;
}

std::string make_book(const std::string& owner, int entries) {
    Lcg g;
    // Internet, Fidonet and QWK addresses mixed, as a real book holds them;
    // the running number keeps them distinct.
    std::set<std::string, BookLess> addresses;
    std::vector<std::pair<std::string, std::string>> rows;
    // i counts attempts and rows counts kept entries, so an attempt dropped as a duplicate is
    // retried with a new number.
    for (int i = 0; static_cast<int>(rows.size()) < entries; i++) {
        char address[80];
        // The draws stand in separate statements because C++ leaves the order of evaluating
        // function arguments open; two draws in one call could give different books from different
        // compilers.
        const char* first = pick(g, kFirst);
        const char* last = pick(g, kLast);
        switch (g.next(3)) {
        case 0:
            std::snprintf(address, sizeof address, "%s.%s%d@%s", first, last, i, pick(g, kDomain));
            break;
        case 1:
            // The net number runs from 100 to 999 and i serves as the node, as in "Ada
            // Holm@1:250/7".
            std::snprintf(address, sizeof address, "%s %s@1:%u/%d", first, last, 100 + g.next(900), i);
            break;
        default:
            std::snprintf(address, sizeof address, "%s%d@%s", last, i, "PELVBBS");
            break;
        }
        if (!addresses.insert(address).second) continue;
        rows.emplace_back(address, pick(g, kNote));
    }
    // Sorted by the same comparison that rejected duplicates, so no two neighbours compare equal
    // and the order is fully determined.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return book_compare(a.first.c_str(), b.first.c_str()) < 0;
    });
    // The owner's line comes first, then two lines per entry; with 0 entries the owner's line is
    // the whole book.
    std::string text = owner + "\r\n";
    for (const auto& [address, note] : rows) text += address + "\r\n" + note + "\r\n";
    return text;
}

BenchTree::BenchTree(const std::string& bin_dir, const TreeKind& kind) {
    bbsfix::TreeOptions o;
    o.bin_dir = bin_dir;
    if (!wine_bin.empty()) {
        o.bin_dir = wine_bin;
        o.upper_case = true;
        o.dos_paths = true;
        o.program_ext = ".exe";
        o.door_name = "PELVANE.EXE";
    }
    o.caller.terminal = kind.terminal;
    o.caller.node_misc = kind.node_misc;
    root_ = kind.root;
    tree_ = std::make_unique<bbsfix::BbsTree>(o, root_);
    tree_->write_config(kConfig);
    // With -1 no book file is written and book_ stays empty. Otherwise book_ keeps the exact text,
    // which a visit compares with the file the door writes back.
    if (kind.entries >= 0) {
        book_ = make_book(o.caller.user_name, kind.entries);
        tree_->write_door_file("PV1.ADD", book_);
    }
}

// The tree object goes first, then whatever is left of a root the caller named. Errors in the
// removal land in ec and are ignored.
BenchTree::~BenchTree() {
    tree_.reset();
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
}

std::string BenchTree::book_path() const { return tree_->door_dir() + "PV1.ADD"; }

// Only describes the process; the caller starts it, and the tree must outlive the run because its
// directories go with it.
ChildSpec BenchTree::door(const std::string& input, bool keep_input_open) const {
    ChildSpec s;
    s.argv = {tree_->door_path(), "EMAIL"};
    s.cwd = tree_->door_dir();
    s.env["SBBSNODE"] = tree_->node_dir();
    // Wine takes over the command line, and SBBSNODE becomes a DOS path for the Windows door; cwd
    // stays a path of this system.
    if (!wine_bin.empty()) {
        s.argv = bbsfix::wine_command(wine, tree_->door_path(), {"EMAIL"});
        s.env["SBBSNODE"] = bbsfix::BbsTree::dos_path(tree_->node_dir());
        // Variables with an empty value are left out rather than set to an empty string.
        for (const auto& [name, value] : bbsfix::wine_environment(wine))
            if (!value.empty()) s.env[name] = value;
    }
    s.input = input;
    s.keep_input_open = keep_input_open;
    return s;
}
