// Exports read by programs nobody here wrote (abook --convert for every
// format, python3-vobject for the vCard), imports fed from abook's own
// output, and every format's round trip export -> import giving the same
// book byte for byte.
#include <unistd.h>

#include <algorithm>

#include "book/book_compare.h"
#include "tests/pelvadm/adm_fixture.h"

namespace {

using bbsfix::BbsTree;
using Entries = std::vector<std::pair<std::string, std::string>>;

const char* const kFormats[] = {"vcard", "csv", "ldif", "mutt", "abook"};

// Every kind of address, the separators each format must escape, code page
// 437 letters (0x81 u-umlaut, 0x82 e-acute, 0xE1 sharp s) and the longest
// address a book holds.
Entries tricky_book() {
    Entries e = {
        {"Alice.Wong@lanternworks.example", "Project lead, Lanternworks"},
        {"Bob Miller@2:250/14", "Fidonet pen pal"},
        {"Dana Reader@PELVDEMO", "QWK; on the other board"},
        {"J\x81rgen M\x81ller@1:2/3", "Caf\x82 owner"},
        {"The Sysop", "None"},
        {"quote@example.org", "He said \"hi\" \\ back"},
        {"stra\xe1" "e@example.org", "None"},
        {std::string(62, 'l') + "@example.org", "longest address"},
    };
    std::sort(e.begin(), e.end(), [](auto& a, auto& b) { return book_compare(a.first.c_str(), b.first.c_str()) < 0; });
    return e;
}

// Code page 437 bytes of the book to the UTF-8 a consumer shows.
std::string utf8(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == 0x81) out += "\xc3\xbc";
        else if (c == 0x82) out += "\xc3\xa9";
        else if (c == 0xe1) out += "\xc3\x9f";
        else out += static_cast<char>(c);
    }
    return out;
}

struct Door {
    BbsTree tree{fault_tree_options()};
    explicit Door(const Entries& e) { tree.write_door_file("PV12.ADD", book_file(e)); }
    RunResult run(const std::vector<std::string>& args) { return adm(args, tree.door_dir()); }
};

// abook's address file as rows of its comma-separated columns.
std::vector<std::vector<std::string>> abook_rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : bbsfix::split_lines(text)) {
        if (line.size() > 1 && line[0] == '[' && line != "[format]") rows.push_back({"", "", "", "", ""});
        size_t eq = line.find('=');
        if (rows.empty() || eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        const char* const columns[] = {"name", "email", "phone", "notes", "nick"};
        for (size_t i = 0; i < 5; i++)
            if (key == columns[i]) rows.back()[i] = value;
    }
    return rows;
}

// abook's comma-separated output: name, email, phone, notes, nick.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : bbsfix::split_lines(text)) {
        if (line.empty()) continue;
        std::vector<std::string> f;
        std::string cur;
        bool q = false;
        for (size_t i = 0; i < line.size(); i++) {
            char c = line[i];
            if (c == '"' && q && i + 1 < line.size() && line[i + 1] == '"') cur += line[++i];
            else if (c == '"') q = !q;
            else if (c == ',' && !q) f.push_back(cur), cur.clear();
            else cur += c;
        }
        f.push_back(cur);
        rows.push_back(f);
    }
    return rows;
}

TEST(Consumers, RoundTripGivesTheSameBookByteForByte) {
    const Entries e = tricky_book();
    for (const char* f : kFormats) {
        SCOPED_TRACE(f);
        Door d(e);
        const std::string before = d.tree.door_file("PV12.ADD");
        const std::string file = d.tree.root() + "out." + f;
        RunResult ex = d.run({"export", "12", "--format", f, "-o", file});
        ASSERT_EQ(ex.exit_code, 0) << ex.caller;
        EXPECT_EQ(d.run({"export", "12", "--format", f}).out, read_bytes(file)) << "standard output, the same bytes";
        Door fresh(Entries{{"someone@else.example", "replaced"}});
        RunResult im = fresh.run({"import", "12", file, "--format", f, "--replace"});
        EXPECT_EQ(im.exit_code, 0) << im.out << im.caller;
        EXPECT_EQ(fresh.tree.door_file("PV12.ADD"), before);
        // Imported again into the same book: nothing new, nothing changed.
        RunResult again = d.run({"import", "12", file, "--format", f});
        EXPECT_EQ(again.exit_code, 0);
        EXPECT_NE(again.out.find("0 added, 8 already there, 0 left out"), std::string::npos) << again.out;
        EXPECT_EQ(d.tree.door_file("PV12.ADD"), before);
    }
}

TEST(Consumers, AbookReadsEveryExport) {
    NEED_TOOL(abook, "abook");
    const Entries e = tricky_book();
    for (const char* f : kFormats) {
        SCOPED_TRACE(f);
        Door d(e);
        // abook converts nothing into its own format: csv comes back as
        // an address file, the rest as csv.
        const bool from_csv = std::string(f) == "csv";
        const std::string file = d.tree.root() + "out." + f, back = d.tree.root() + "back";
        ASSERT_EQ(d.run({"export", "12", "--format", f, "-o", file}).exit_code, 0);
        std::string ignored;
        ASSERT_EQ(run_tool({abook, "--convert", "--informat", f, "--infile", file, "--outformat",
                            from_csv ? "abook" : "csv", "--outfile", back},
                           ignored),
                  0);
        auto rows = from_csv ? abook_rows(read_bytes(back)) : csv_rows(read_bytes(back));
        ASSERT_EQ(rows.size(), e.size());
        const std::string what = f;
        for (size_t i = 0; i < e.size(); i++) {
            SCOPED_TRACE(e[i].first);
            ASSERT_GE(rows[i].size(), 4u);
            const std::string address = utf8(e[i].first), note = utf8(e[i].second);
            // abook's mutt reader stops at a blank in the address, and
            // its vCard reader keeps the escapes of "\," and "\;" (the
            // standard's own, which python3-vobject reads below).
            bool blank = address.substr(0, address.find('@')).find(' ') != std::string::npos;
            if (what != "mutt" || !blank) {
                EXPECT_EQ(rows[i][1], address);
            }
            if (what == "mutt") {
                // (abook keeps the backslash before what mutt's own
                // configuration reader would take for its own, as ';'.)
                if (note != "None" && note.find_first_of("\";#$`") == std::string::npos) {
                    EXPECT_EQ(rows[i][0], note) << "mutt's name is the note";
                }
            } else if ((what != "vcard" || note.find_first_of(",;\\") == std::string::npos) &&
                       note.find('"') == std::string::npos) {
                // (abook drops a note's quotes, or keeps csv's doubled ones.)
                EXPECT_EQ(rows[i][3], note);
            }
        }
    }
}

// python3-vobject is a Debian package: its module is the system
// interpreter's, not that of whatever python3 comes first on PATH (a
// pyenv or a virtual environment has modules of its own).
const char kSystemPython[] = "/usr/bin/python3";

TEST(Consumers, VobjectReadsTheVcard) {
    const std::string python = kSystemPython;
    if (access(kSystemPython, X_OK) != 0)
        GTEST_SKIP() << "the system's interpreter " << kSystemPython << " is not installed (Debian package python3)";
    std::string probe;
    if (run_tool({python, "-c", "import vobject"}, probe) != 0)
        GTEST_SKIP() << "python3-vobject is not installed for " << kSystemPython << " (scripts/install-deps.sh)";
    const Entries e = tricky_book();
    Door d(e);
    const std::string file = d.tree.root() + "book.vcf";
    ASSERT_EQ(d.run({"export", "12", "-o", file}).exit_code, 0);
    std::string out;
    ASSERT_EQ(run_tool({python, "-c",
                        "import sys, vobject\n"
                        "for c in vobject.readComponents(open(sys.argv[1], encoding='utf-8').read()):\n"
                        "    print(c.version.value, c.fn.value, c.email.value, c.note.value, sep='|')\n",
                        file},
                       out),
              0);
    std::string want;
    for (auto& [address, note] : e) {
        std::string a = utf8(address);
        size_t at = a.find('@');
        want += "4.0|" + (at == std::string::npos ? a : a.substr(0, at)) + "|" + a + "|" + utf8(note) + "\n";
    }
    EXPECT_EQ(out, want);
}

TEST(Consumers, ImportTakesWhatAbookWrites) {
    NEED_TOOL(abook, "abook");
    // abook's own address file, as abook keeps it, converted by abook.
    const std::string source =
        "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n\n\n"
        "[0]\nname=Jo Ann\nemail=Jo Ann@1:2/3\nnotes=Her node\n\n"
        "[1]\nname=Mark Stone\nemail=mark@example.org,mstone@example.net\n\n"
        "[2]\nname=J\xc3\xbcrgen\nemail=juergen@example.de\nnotes=Caf\xc3\xa9\n";
    const Entries want_with_notes = {{"Jo Ann@1:2/3", "Her node"}, {"juergen@example.de", "Caf\x82"},
                                     {"mark@example.org", "Mark Stone"}, {"mstone@example.net", "Mark Stone"}};
    for (const char* f : {"vcard", "csv", "ldif", "mutt", "abook"}) {
        SCOPED_TRACE(f);
        Door d(Entries{});
        const std::string src = d.tree.root() + "source.abook", file = d.tree.root() + "from-abook." + f;
        write_bytes(src, source);
        std::string ignored;
        // abook converts no file into its own format: the abook case
        // takes abook's csv back into an address file first.
        if (std::string(f) == "abook") {
            write_bytes(file, source);
        } else {
            ASSERT_EQ(run_tool({abook, "--convert", "--informat", "abook", "--infile", src, "--outformat", f,
                                "--outfile", file},
                               ignored),
                      0);
        }
        RunResult r = d.run({"import", "12", file, "--format", f, "--replace"});
        EXPECT_EQ(r.exit_code, 0) << r.out << r.caller;
        Entries want;
        for (auto [address, note] : want_with_notes) want.push_back({address, note});
        if (std::string(f) == "mutt") {   // mutt: the name is the note
            want[0].second = "Jo Ann";
            want[1].second = "J\x81rgen";
        }
        EXPECT_EQ(d.tree.door_file("PV12.ADD"), book_file(want)) << read_bytes(file);
    }
}

}  // namespace
