// BBS trees for the bench, laid out with the fixture maker: one caller on
// node 1 with the built door and compiler stand-in, a configuration with
// every address kind and a fixed time zone, and a book of a chosen size.
#pragma once

#include <memory>
#include <string>

#include "bbs/lib/fixture.h"
#include "bench/driver/child.h"

struct TreeKind {
    bbsfix::Terminal terminal = bbsfix::Terminal::Plain;
    int entries = 9;              // book entries; -1: the caller has no book
    std::string node_misc;        // drop-file value; "" = blank line
    std::string root;             // where the tree goes ("" = a new folder in /tmp); removed after
};

class BenchTree {
public:
    BenchTree(const std::string& bin_dir, const TreeKind& kind);
    ~BenchTree();
    bbsfix::BbsTree& tree() { return *tree_; }
    // The door started for this caller: `door EMAIL` in its directory with
    // SBBSNODE set; `input` is what the caller has typed ahead.
    ChildSpec door(const std::string& input, bool keep_input_open) const;
    std::string book_path() const;
    std::string book_text() const { return book_; }

private:
    std::unique_ptr<bbsfix::BbsTree> tree_;
    std::string book_;
    std::string root_;
};

// From now on every tree is laid out as on a Windows BBS (upper-case
// names, "Z:\..." directories in the drop file) with the Windows door of
// win_bin_dir, and the door is started through Wine.  "" or why not.
std::string bench_use_wine(const std::string& win_bin_dir, const std::string& default_prefix);

// A sorted, duplicate-free book file of `entries` entries for `owner`.
std::string make_book(const std::string& owner, int entries);
