// Exports the other programs read as they are: mutt alias lines that
// neomutt loads without a warning (Fidonet and QWK addresses, notes with
// quotes and with what its configuration reader takes for its own), LDIF
// with values outside ASCII in base64 and the dn escaped, CSV cells a
// spreadsheet would take for formulas guarded and read back as they were.
#include <algorithm>

#include "book/book_compare.h"
#include "tests/pelvadm/adm_fixture.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries sorted(Entries e) {
    std::sort(e.begin(), e.end(), [](auto& a, auto& b) { return book_compare(a.first.c_str(), b.first.c_str()) < 0; });
    return e;
}

std::string base64_decoded(const std::string& v) {
    static const std::string abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (char c : v) {
        size_t at = abc.find(c);
        if (at == std::string::npos) continue;
        acc = (acc << 6) | static_cast<unsigned>(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    return out;
}

// The value of the first line "attr: v" or "attr:: base64" of the record
// holding `address`.
std::string ldif_value(const std::string& ldif, const std::string& record_with, const std::string& attr) {
    size_t start = ldif.find(record_with);
    start = ldif.rfind("\n\n", start);
    for (const std::string& line : bbsfix::split_lines(ldif.substr(start + 2))) {
        if (line.empty()) break;
        if (line.rfind(attr + ":: ", 0) == 0) return "base64 " + base64_decoded(line.substr(attr.size() + 3));
        if (line.rfind(attr + ": ", 0) == 0) return line.substr(attr.size() + 2);
    }
    return "";
}

TEST(ExportFormats, LdifBase64OutsideAsciiAndTheDnEscaped) {
    AdmTree t(book_file(sorted({{"Doe, Jane@example.org", "plain note"}, {"J\x81rgen@example.de", "Caf\x82"}})));
    RunResult r = t.run({"export", "12", "--format", "ldif"});
    ASSERT_EQ(r.exit_code, 0) << r.caller;
    const std::string& l = r.out;
    EXPECT_EQ(ldif_value(l, "plain note", "dn"), "cn=Doe\\, Jane,mail=Doe\\, Jane@example.org") << l;
    EXPECT_EQ(ldif_value(l, "plain note", "description"), "plain note");
    EXPECT_EQ(ldif_value(l, "ZXhhbXBsZS5kZQ", "cn"), "base64 J\xc3\xbcrgen") << l;
    EXPECT_EQ(ldif_value(l, "ZXhhbXBsZS5kZQ", "description"), "base64 Caf\xc3\xa9") << l;
    EXPECT_EQ(ldif_value(l, "ZXhhbXBsZS5kZQ", "dn"), "base64 cn=J\xc3\xbcrgen,mail=J\xc3\xbcrgen@example.de") << l;
    for (const std::string& line : bbsfix::split_lines(l))
        for (unsigned char c : line) EXPECT_LT(c, 0x80) << "a byte outside ASCII written as it is: " << line;
}

TEST(ExportFormats, CsvCellsThatLookLikeFormulasAreGuardedAndReadBack) {
    const Entries book = sorted({{"=cmd@example.org", "=HYPERLINK(\"http://x\")"},
                                 {"plus@example.org", "+1 555 0100"},
                                 {"minus@example.org", "-2"},
                                 {"at@example.org", "@home"},
                                 {"quoted@example.org", "'=already guarded"},
                                 {"plain@example.org", "no formula"}});
    AdmTree t(book_file(book));
    const std::string file = t.tree.root() + "out.csv";
    ASSERT_EQ(t.run({"export", "12", "--format", "csv", "-o", file}).exit_code, 0);
    const std::string csv = read_bytes(file);
    for (const char* cell : {"\"'=HYPERLINK(\"\"http://x\"\")\"", "\"'+1 555 0100\"", "\"'-2\"", "\"'@home\"",
                             "\"'=cmd@example.org\"", "\"''=already guarded\"", "\"no formula\""})
        EXPECT_NE(csv.find(cell), std::string::npos) << cell << "\n" << csv;
    AdmTree back(book_file({}));
    RunResult r = back.run({"import", "12", file, "--format", "csv", "--replace"});
    EXPECT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_EQ(back.file("PV12.ADD"), book_file(book));
}

TEST(ExportFormats, NeomuttLoadsTheAliasesWithoutAWarning) {
    NEED_TOOL(neomutt, "neomutt");
    const Entries book = sorted({{"Bob Miller@2:250/14", "Fidonet pen pal"},
                                 {"Dana Reader@PELVDEMO", "QWK; on the other board"},
                                 {"quote@example.org", "He said \"hi\" \\ back"},
                                 {"specials@example.org", "#1 $HOME `x` 'y'"},
                                 {"The Sysop", "None"}});
    AdmTree t(book_file(book));
    const std::string aliases = t.tree.root() + "aliases", rc = t.tree.root() + "muttrc";
    ASSERT_EQ(t.run({"export", "12", "--format", "mutt", "-o", aliases}).exit_code, 0);
    write_bytes(rc, "source " + aliases + "\n");
    RunSpec s;
    s.args = {"-n", "-F", rc};
    for (const std::string& line : bbsfix::split_lines(read_bytes(aliases)))
        if (line.rfind("alias ", 0) == 0) {
            s.args.push_back("-A");
            s.args.push_back(line.substr(6, line.find(' ', 6) - 6));
        }
    s.env = {{"HOME", t.tree.root()}};
    RunResult r = run_program(neomutt, s);
    EXPECT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_EQ(r.caller, "") << "neomutt's warnings\n" << read_bytes(aliases);
    for (const char* shown : {"Fidonet pen pal <Bob Miller@2:250/14>", "\"QWK; on the other board\" <Dana Reader@PELVDEMO>",
                              "\"He said \\\"hi\\\" \\\\ back\" <quote@example.org>",
                              "#1 $HOME `x` 'y' <specials@example.org>", "The Sysop"})
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
    // And read back into the same book.
    AdmTree back(book_file({}));
    EXPECT_EQ(back.run({"import", "12", aliases, "--format", "mutt", "--replace"}).exit_code, 0);
    EXPECT_EQ(back.file("PV12.ADD"), book_file(book));
}

}  // namespace

namespace {

// What the fuzz targets found: entries whose export did not read back.
TEST(ExportFormats, OddEntriesReadBackAsTheyWere) {
    const struct {
        const char* format;
        Entries book;
    } cases[] = {
        {"mutt", {{"\"x.example>, c@x.example", "None"}}},   // a quoted local part holding '>' and ','
        {"mutt", {{"-group >", "None"}}},                   // a key that read as the -group option
        {"mutt", {{"a<b@x.example", "n<o>te"}}},
        {"csv", {{"email", "None"}}},                        // a first row that reads like column titles
        {"csv", {{"Email", "Notes"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.book[0].first);
        AdmTree t(book_file(c.book));
        const std::string file = t.tree.root() + "out";
        ASSERT_EQ(t.run({"export", "12", "--format", c.format, "-o", file}).exit_code, 0);
        AdmTree back(book_file({}));
        RunResult r = back.run({"import", "12", file, "--format", c.format, "--replace"});
        EXPECT_EQ(r.exit_code, 0) << r.caller << read_bytes(file);
        EXPECT_EQ(back.file("PV12.ADD"), book_file(c.book)) << read_bytes(file);
    }
}

}  // namespace
