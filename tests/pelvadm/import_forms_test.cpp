// Import from files as the programs sysops use write them: every entry is
// taken in or named, never put in the wrong field, never dropped in
// silence.  One case per kind of file: the book it gives, what is named,
// and the exit code (2 when anything is left out).
#include "tests/pelvadm/adm_fixture.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

struct Form {
    const char* what;
    const char* format;
    std::string bytes;
    Entries book;                        // the entries taken in, in book order
    std::vector<std::string> said;       // on standard output or error
    int code;
};

std::string utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

const Form kForms[] = {
    {"Thunderbird's CSV, columns in its order", "csv",
     "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,Notes\r\n"
     "Ann,Lee,Ann Lee,annie,ann@example.org,ann.lee@work.example,,555,met at the fair\r\n"
     "Bo,Ek,,,bo@example.org,,,,\r\n",
     {{"ann.lee@work.example", "met at the fair"}, {"ann@example.org", "met at the fair"}, {"bo@example.org", "Bo Ek"}},
     {},
     0},
    {"a webmail export, quoted, with E-mail Address and Notes", "csv",
     "\"First Name\",\"Middle Name\",\"Last Name\",\"E-mail Address\",\"E-mail 2 Address\",\"Notes\"\r\n"
     "\"Cy\",\"\",\"Dahl\",\"cy@example.org\",\"\",\"\"\r\n"
     "\"Di\",\"Q\",\"Eng\",\"di@example.org\",\"di2@example.org\",\"tennis, Tuesdays\"\r\n",
     {{"cy@example.org", "Cy Dahl"}, {"di2@example.org", "tennis, Tuesdays"}, {"di@example.org", "tennis, Tuesdays"}},
     {},
     0},
    {"a webmail export with several addresses in one cell", "csv",
     "Name,Given Name,Family Name,Notes,E-mail 1 - Type,E-mail 1 - Value\n"
     "Ed Fox,Ed,Fox,,* Home,ed@example.org ::: ed.fox@example.net\n",
     {{"ed.fox@example.net", "Ed Fox"}, {"ed@example.org", "Ed Fox"}},
     {},
     0},
    {"a spreadsheet's semicolons with a byte-order mark", "csv",
     "\xEF\xBB\xBFName;E-mail;Notes\r\nFay Gil;fay@example.org;\"a; b\"\r\n", {{"fay@example.org", "a; b"}}, {}, 0},
    {"tab-separated", "csv", "email\tname\tnotes\ngus@example.org\tGus\t\n", {{"gus@example.org", "Gus"}}, {}, 0},
    {"a spreadsheet's Unicode text (UTF-16, tabs)", "csv",
     utf16le("Name\tE-mail Address\r\nHal\thal@example.org\r\n"), {{"hal@example.org", "Hal"}}, {}, 0},
    {"abook's own CSV, its quotes not doubled", "csv",
     "\"Ida \"Bee\" Jones\",\"ida@example.org,ida@work.example\",\"\",\"\",\"\"\n"
     "\"Jon\",\"jon@example.org\",\"\",\"likes \"jazz\", a lot\",\"\"\n",
     {{"ida@example.org", "Ida \"Bee\" Jones"}, {"ida@work.example", "Ida \"Bee\" Jones"},
      {"jon@example.org", "likes \"jazz\", a lot"}},
     {},
     0},
    {"a row whose quoting is broken", "csv",
     "name,email,notes\n\"Kim,kim@example.org,n\nLou,lou@example.org,fine\n", {{"lou@example.org", "fine"}},
     {"line 2: left out: the row's quotes do not close on its line"}, 2},
    {"a header only, and a row without an address", "csv", "Name,E-mail\nMo Ng,\n", {},
     {"line 2: left out: no address: the row of Mo Ng has no e-mail address"}, 2},
    {"vCard 2.1 from a phone: quoted-printable, soft line breaks, a character set", "vcard",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FC=\r\nrgen\r\n"
     "EMAIL;INTERNET:juergen@example.org\r\n"
     "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Caf=C3=A9 owner, a long no=\r\nte\r\nEND:VCARD\r\n",
     {{"juergen@example.org", "Caf\x82 owner, a long note"}}, {}, 0},
    {"vCard in lower case with a byte-order mark, the name as the note", "vcard",
     "\xEF\xBB\xBF" "begin:vcard\r\nversion:3.0\r\nfn:J\xc3\xbcrgen M\xc3\xbcller\r\nemail;type=INTERNET:jm@example.org\r\n"
     "end:vcard\r\n",
     {{"jm@example.org", "J\x81rgen M\x81ller"}}, {}, 0},
    {"a card without an address, and one without its END", "vcard",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ned Oak\r\nTEL:555\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:cut@example.org\r\n"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:ok@example.org\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nEMAIL:end@example.org\r\n",
     {{"ok@example.org", "None"}},
     {"line 1: left out: no address: the card of Ned Oak has no EMAIL",
      "line 6: left out: the card has no END:VCARD (another begins at line 9)",
      "line 13: left out: the card has no END:VCARD (the file ends inside it)"},
     2},
    {"a card inside another (an AGENT's)", "vcard",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nEMAIL:boss@example.org\r\nAGENT:\r\nBEGIN:VCARD\r\nEMAIL:agent@example.org\r\n"
     "END:VCARD\r\nNOTE:the boss\r\nEND:VCARD\r\n",
     {{"boss@example.org", "the boss"}}, {"line 5: left out: a card inside the card at line 1 (its AGENT) is passed over"}, 2},
    {"Thunderbird's LDIF with a second address", "ldif",
     "dn: cn=Pat Quinn,mail=pat@example.org\nobjectclass: top\nobjectclass: person\ncn: Pat Quinn\n"
     "mail: pat@example.org\nmozillaSecondEmail: pq@example.net\n\n"
     "dn: cn=No Mail\ncn: No Mail\n",
     {{"pat@example.org", "Pat Quinn"}, {"pq@example.net", "Pat Quinn"}},
     {"line 8: left out: no address: the record of No Mail has no mail"}, 2},
    {"mutt aliases with groups", "mutt",
     "alias -group friends -group bbs rae Rae Sun <rae@example.org>\nalias sam sam@example.org (Sam)\n",
     {{"rae@example.org", "Rae Sun"}, {"sam@example.org", "Sam"}}, {}, 0},
    {"a name outside code page 437 and one too long for a note", "vcard",
     "BEGIN:VCARD\r\nFN:\xe7\x8e\x8b\xe5\xb0\x8f\xe6\x98\x8e\r\nEMAIL:wang@example.org\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nFN:" + std::string(45, 'L') + "\r\nEMAIL:long@example.org\r\nEND:VCARD\r\n",
     {{"long@example.org", "None"}, {"wang@example.org", "None"}},
     {"wang@example.org: its name (FN), which would be its note, holds U+738B, a character code page 437 does not "
      "have; kept with the note None",
      "long@example.org: its name (FN), which would be its note, has 45 characters; a book holds 39; kept with the "
      "note None"},
     0},
};

TEST(ImportForms, EveryEntryIsTakenInOrNamed) {
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.what);
        AdmTree t(book_file({}));
        const std::string file = t.tree.root() + "in.txt";
        write_bytes(file, f.bytes);
        RunResult r = t.run({"import", "12", file, "--format", f.format});
        EXPECT_EQ(r.exit_code, f.code) << r.caller << r.out;
        EXPECT_EQ(t.file("PV12.ADD"), book_file(f.book)) << r.caller << r.out;
        for (const std::string& s : f.said) EXPECT_NE((r.caller + r.out).find(s), std::string::npos) << s << "\n" << r.caller << r.out;
    }
}

TEST(ImportForms, ReplaceKeepsTheOldBookAndNeverEmptiesIt) {
    const std::string old = book_file({{"old@example.org", "Old"}});
    AdmTree t(old);
    const std::string file = t.tree.root() + "in.csv";
    write_bytes(file, "Name,E-mail\nNew,new@example.org\n");
    RunResult r = t.run({"import", "12", file, "--format", "csv", "--replace"});
    EXPECT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_EQ(t.file("PV12.ADD"), book_file({{"new@example.org", "New"}}));
    EXPECT_EQ(t.file("PV12.BAK"), old);

    write_bytes(file, "Name,E-mail\nNobody,\n");
    RunResult none = t.run({"import", "12", file, "--format", "csv", "--replace"});
    EXPECT_EQ(none.exit_code, 2);
    EXPECT_NE(none.caller.find("nothing taken in from"), std::string::npos) << none.caller;
    EXPECT_EQ(t.file("PV12.ADD"), book_file({{"new@example.org", "New"}}));
}

// The book an import adds to, in the shapes the door leaves or passes:
// written back sorted with the new entry, each address once, never taken
// for a book another program changed meanwhile (the write compares the
// book on disk with the one the import loaded, its unended last line too).
TEST(ImportForms, TheBookAsLoadedIsTheOneAddedTo) {
    struct Shape {
        const char* what;
        std::string book;
        std::vector<std::pair<std::string, std::string>> after;
        std::string said;   // "" when nothing is said about the book
    };
    const std::vector<Shape> shapes = {
        {"sorted", book_file({{"alice@example.org", "Alice"}, {"zed@example.org", "Zed"}}),
         {{"alice@example.org", "Alice"}, {"carol@example.org", "Carol"}, {"zed@example.org", "Zed"}}, ""},
        {"out of order, an address twice",
         "Test Caller\r\nzed@example.org\r\nZed\r\nalice@example.org\r\nAlice\r\nzed@example.org\r\nZed again\r\n",
         {{"alice@example.org", "Alice"}, {"carol@example.org", "Carol"}, {"zed@example.org", "Zed"}},
         "was out of order or held an address twice"},
        {"last line without its end", "Test Caller\r\nalice@example.org\r\nAlice",
         {{"alice@example.org", "Alice"}, {"carol@example.org", "Carol"}}, ""},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.what);
        AdmTree t(s.book);
        const std::string file = t.tree.root() + "in.vcf";
        write_bytes(file, "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL:carol@example.org\r\nNOTE:Carol\r\nEND:VCARD\r\n");
        RunResult r = t.run({"import", "12", file});
        EXPECT_EQ(r.exit_code, 0) << r.caller << r.out;
        EXPECT_EQ(t.file("PV12.ADD"), book_file(s.after)) << r.out;
        EXPECT_EQ(r.out.find("changed by another program"), std::string::npos) << r.out;
        if (!s.said.empty()) {
            EXPECT_NE(r.out.find(s.said), std::string::npos) << r.out;
        }
        EXPECT_NE(r.out.find("1 added, 0 already there, 0 left out"), std::string::npos) << r.out;
    }
}

}  // namespace
