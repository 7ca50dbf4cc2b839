// Nothing a book or an import file holds reaches the sysop's terminal as
// control bytes: an escape sequence that retitles or clears the screen is
// shown escaped by every message that quotes it.
#include "tests/pelvadm/adm_fixture.h"

namespace {

// Control bytes other than the line ends of the messages themselves.
std::string controls_in(const std::string& s) {
    std::string found;
    for (size_t i = 0; i < s.size(); i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        bool c1 = c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                  static_cast<unsigned char>(s[i + 1]) < 0xa0;
        if ((c < 0x20 && c != '\n') || c == 0x7f || c1) found += std::to_string(c) + " ";
    }
    return found;
}

const std::string kTitle = "\x1b]0;owned\x07";
const std::string kClear = "\x1b[2J";

TEST(TerminalSafety, AnImportFilesSequencesAreShownEscaped) {
    AdmTree t(book_file({{"alice@example.org", "Alice"}}));
    const std::string file = t.tree.root() + "in.vcf";
    write_bytes(file, "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL:x" + kTitle + "@example.org\r\nNOTE:n\r\nEND:VCARD\r\n" +
                          "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL:y@example.org\r\nNOTE:" + kClear +
                          "\xc2\x9b" "2J\r\nEND:VCARD\r\n");
    RunResult r = t.run({"import", "12", file});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(controls_in(r.caller + r.out), "") << r.caller << r.out;
    EXPECT_NE(r.caller.find("x\\x1B]0;owned\\x07@example.org"), std::string::npos) << r.caller;
}

TEST(TerminalSafety, ABooksOwnerLineIsShownWithoutItsControlBytes) {
    AdmTree t("Test" + kClear + "Caller\r\nalice@example.org\r\nAlice" + kTitle + "\r\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"books"}, {"show", "12"}, {"verify", "12"}}) {
        SCOPED_TRACE(args[0]);
        RunResult r = t.run(args);
        EXPECT_EQ(controls_in(r.caller + r.out), "") << r.out;
    }
    const std::string file = t.tree.root() + "in.vcf";
    write_bytes(file, "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL:y@example.org\r\nEND:VCARD\r\n");
    RunResult owner = t.run({"import", "12", file, "--owner", "Someone Else"});
    EXPECT_EQ(controls_in(owner.caller + owner.out), "") << owner.caller;
    RunResult ch = adm({"check", t.tree.node_dir()}, t.dir());
    EXPECT_EQ(controls_in(ch.out + ch.caller), "") << ch.out;
}

}  // namespace
