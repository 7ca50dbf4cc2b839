// What the caller reads: the list drawing byte for byte (with and without
// ANSI), the date line in the configured zone, the help screen with the
// caller's own addresses, the add screen's examples, and the time-zone
// start.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/bounded.h"
#include "mylibs/bbsio.h"
#include "pelvane/pelvane.h"
#include "pelvane/screen.h"
#include "tests/screen/expected_screen.h"
#include "tests/screen/screen_fixture.h"

namespace {

// The fake clock starts at 2023-11-14 22:13:20 UTC, a Tuesday.
const char utc_date[] = "Tuesday, November 14, 2023";
const char utc_time[] = "10:13PM";

// Twelve rubouts, one for each character of "[Hit a key] " including its final blank. Each steps
// back, overwrites with a blank and steps back again.
const std::string erase_prompt = [] {
    std::string s;
    for (int i = 0; i < 12; i++) s += "\b \b";
    return s;
}();

// Text between the first occurrence of `from` and the next form feed.
std::string screen_after(const std::string& out, const std::string& from) {
    size_t at = out.find(from);
    if (at == std::string::npos) return "";
    at += from.size();
    size_t end = out.find('\f', at);
    return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The long address is cut right after its @, which is character 25, and the 37-character note
// loses its last two letters.
const std::vector<ShownRow> shown_book = {
    {"alpha@one.example", "first"},
    // Longer than the columns: the table shows 25 and 35 characters.
    {"averyveryverylongaddress@far.away.example", "a note that is much longer than shown"},
    {"Sysop@1:234/5", "None"},
};

using Texts = ScreenVisit;

TEST_F(Texts, FirstPageWithoutAnsiByteForByte) {
    book_with_notes(shown_book);
    ASSERT_EQ(visit("Q"), -1);
    ExpectedScreen e(false);
    // The expected page is built from the book as stored, not from shown_book, so the test does
    // not depend on the order in which the entries were added.
    e.page(utc_date, utc_time, book_entries()).key_echo('Q');
    EXPECT_EQ(out, e.str());
}

TEST_F(Texts, FirstPageForAnAnsiColourCallerByteForByte) {
    // The flags are set before attr runs, so that it acts for an ANSI caller. Whatever it sent is
    // then thrown away, so `out` starts with the first byte of showuser.
    user_misc = UM_ANSI | UM_COLOR;
    attr(7);   // as start-up leaves the terminal
    term.take_output();
    book_with_notes(shown_book);
    ASSERT_EQ(visit("Q"), -1);
    ExpectedScreen e(true);
    e.page(utc_date, utc_time, book_entries()).key_echo('Q');
    EXPECT_EQ(out, e.str());
}

TEST_F(Texts, FrameLinesAreSeventyNineColumns) {
    ASSERT_EQ(visit("Q"), -1);
    int frame_lines = 0;
    size_t from = 0;
    for (size_t at; (at = out.find("\r\n", from)) != std::string::npos; from = at + 2) {
        std::string line = out.substr(from, at - from);
        // Plain char may be signed, and a frame byte such as 0xC9 would then be negative and match
        // none of the constants below.
        unsigned char first = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
        // These are the code page 437 bytes that open a frame line: top left corner, side, left
        // junction and bottom left corner. Text lines outside the frame are not measured.
        if (first == 0xC9 || first == 0xBA || first == 0xC7 || first == 0xC8) {
            EXPECT_EQ(line.size(), 79u) << line;
            frame_lines++;
        }
    }
    // Thirteen lines, of which nine are the table rows. They are drawn although the book is empty
    // in this test.
    EXPECT_EQ(frame_lines, 1 + 1 + 1 + 9 + 1);
}

// ---- the date line follows the configured zone

struct ZoneCase {
    const char* tz;
    const char* date;
    const char* time;
};

// ScreenVisit already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class DateLine : public ScreenVisit, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(DateLine, ShowsLocalDateAndTime) {
    // visit passes `tz` on to showuser, so the zone has to be in place before the call.
    copy_field(tz, GetParam().tz);
    ASSERT_EQ(visit("Q"), -1);
    std::string expected = std::string("Todays date is ") + GetParam().date + " and the local time is " +
                           GetParam().time + ".\r\n\r\n";
    EXPECT_NE(out.find(expected), std::string::npos) << out.substr(0, 200);
}

// The sign in a TZ value counts hours west of UTC. From 22:13 UTC, EST5 goes back five hours to
// 17:13 on the same day, and JST-9 goes forward nine to 07:13 on the next, which also changes the
// weekday.
INSTANTIATE_TEST_SUITE_P(Screen, DateLine,
                         ::testing::Values(ZoneCase{"TZ=UTC0", utc_date, utc_time},
                                           ZoneCase{"TZ=EST5", "Tuesday, November 14, 2023", "05:13PM"},
                                           ZoneCase{"TZ=JST-9", "Wednesday, November 15, 2023", "07:13AM"}));

// ---- a time-zone setting that cannot be put into the environment

class BadZone : public ScreenVisit, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadZone, MessageAndPauseThenTheScreen) {
    copy_field(tz, GetParam());
    // The blank answers the pause and Q then quits. Without the blank, Q would be spent on the
    // pause.
    ASSERT_EQ(visit(" Q"), -1);
    const std::string expected =
        "Unable to set TZ, so the time may be incorrect.\r\n[Hit a key] " + erase_prompt + "\f";
    // Comparing from the first byte proves that nothing comes before the message, and that the
    // prompt is rubbed out before the form feed that starts the screen.
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    EXPECT_EQ(list_pages(out).size(), 1u);
}

// A setting needs a name, then an equals sign: TZUTC0 has no equals sign and =UTC0 has no name.
INSTANTIATE_TEST_SUITE_P(Screen, BadZone, ::testing::Values("", "TZUTC0", "=UTC0"));

TEST_F(Texts, GoodZoneShowsNoMessage) {
    ASSERT_EQ(visit("Q"), -1);
    // The form feed that clears the screen is the first byte sent, so no message can have come
    // before it.
    EXPECT_EQ(out[0], '\f');
}

// The caller's time in the door counts from the screen's start, after the
// pause of a failed zone.
TEST_F(Texts, StartTimeIsTakenWhenTheScreenStarts) {
    copy_field(tz, "");
    term.key_after(5000, ' ');
    term.keys("Q");
    int code = exit_code_of([&] { showuser(exec.c_str(), "EMAIL", internet, tz); });
    EXPECT_EQ(code, -1);
    // The clock starts at 1700000000, the value SetUp stored, and the pause is answered 5000 ms
    // later. A start time taken before the pause would still end in 0.
    EXPECT_EQ(starttime, 1700000005);
}

// ---- help screen

TEST_F(Texts, HelpScreenByteForByte) {
    // H opens the help, the blank answers its pause, and Q quits from the list that is drawn
    // again.
    ASSERT_EQ(visit("H Q"), -1);
    // The blanks before some of the line ends belong to the text and must stay, since the
    // comparison is exact.
    const std::string expected =
        std::string(22, ' ') + "Pelvane 2.23 Help Screen\r\n"
        "Pelvane allows you to create a personal address book and makes sending\r\n"
        "e-mail to other users around the world simpler. From now on, when you send\r\n"
        "NetMail you will interact with Pelvane.  You can add, edit, and delete\r\n"
        "addresses in your address book.  Then simply pick the number of an address you\r\n"
        "want to send e-mail to and Pelvane will automatically address your message.\r\n\r\n"
        "The commands to use in Pelvane:\r\n"
        "B - Go to the beginning of your address book.\r\n"
        "M - More, list the next page of addresses.\r\n"
        "A - Add an address to your address book. \r\n"
        "D - Delete an address from your address book. \r\n"
        "E - Edit an address in your address book. \r\n"
        "# - Choose a number (1-9) to send mail to that address. \r\n"
        "O - Other, send e-mail to an address not in your address book. \r\n"
        "H - View this Help screen. \r\n"
        "Q - Quit Pelvane without sending a message.\r\n"
        "Ctrl-U  See who is online. Ctrl-P  Send a message to another node.\r\n\r\n"
        "Your Internet address   : Test.Caller@bbs.example\r\n"
        "Your Fidonet address    : Test Caller@1:234/5\r\n"
        "Your QWK NetMail address: Test Caller@PELVBBS\r\n"
        "[Hit a key] " + erase_prompt;
    // The text starts after the echoed H and the form feed that clears the screen. It ends at the
    // form feed of the next list drawing, so the rubbed-out prompt is included.
    EXPECT_EQ(screen_after(out, "H\r\n\f"), expected);
}

struct HelpCase {
    // This becomes part of the test's name, so it may hold only letters, digits and underscores
    // and must be unique in the table.
    const char* name;
    // 'N' selects the real name. 'Y' and the unset value 0 both select the user name.
    char realnames;
    const char* realname;
    const char* int_add;
    const char* fido_add;
    const char* qwk_add;
    const char* internet_line;   // nullptr: the line is not shown
    const char* fidonet_line;
    const char* qwk_line;
};

// GoogleTest finds this overload by argument type and prints the case name for a failing
// parameter, instead of a dump of the struct's bytes.
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class HelpNames : public ScreenVisit, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpNames, OwnAddressLines) {
    const HelpCase& c = GetParam();
    realnames = c.realnames;
    copy_field(user_realname, c.realname);
    copy_field(int_add, c.int_add);
    copy_field(fido_add, c.fido_add);
    copy_field(qwk_add, c.qwk_add);
    ASSERT_EQ(visit("H Q"), -1);
    const std::string help = screen_after(out, "H\r\n\f");
    struct {
        const char* label;
        const char* line;
    } lines[] = {{"Your Internet address   : ", c.internet_line},
                 {"Your Fidonet address    : ", c.fidonet_line},
                 {"Your QWK NetMail address: ", c.qwk_line}};
    // A shown line must match from its label to its line end, so extra text after the address
    // fails too. For a hidden line even the label must be absent.
    for (const auto& l : lines) {
        if (l.line)
            EXPECT_NE(help.find(std::string(l.label) + l.line + "\r\n"), std::string::npos)
                << l.label << l.line << "\n" << help;
        else
            EXPECT_EQ(help.find(l.label), std::string::npos) << help;
    }
}

// The three lines treat names differently. The Internet line joins the words with single dots and
// drops outer blanks: "  Ann   Lee " becomes Ann.Lee. The Fidonet line keeps the name exactly,
// blanks included, even when it is nothing but blanks. The QWK line uses the user name whatever
// realnames says.
const HelpCase help_cases[] = {
    {"RealNamesOffUsesTheRealNameSplitAtBlanks", 'N', "John Q  Public", "bbs.example", "1:234/5", "PELVBBS",
     "John.Q.Public@bbs.example", "John Q  Public@1:234/5", "Test Caller@PELVBBS"},
    {"RealNamesOnUsesTheUserName", 'Y', "John Q  Public", "bbs.example", "1:234/5", "PELVBBS",
     "Test.Caller@bbs.example", "Test Caller@1:234/5", "Test Caller@PELVBBS"},
    {"RealNamesUnsetCountsAsOn", 0, "John Q  Public", "bbs.example", "1:234/5", "PELVBBS",
     "Test.Caller@bbs.example", "Test Caller@1:234/5", "Test Caller@PELVBBS"},
    {"BlanksAtTheEndsAreDropped", 'N', "  Ann   Lee ", "bbs.example", "1:234/5", "PELVBBS", "Ann.Lee@bbs.example",
     "  Ann   Lee @1:234/5", "Test Caller@PELVBBS"},
    {"BlankRealNameFallsBackToTheUserName", 'N', "   ", "bbs.example", "1:234/5", "PELVBBS",
     "Test.Caller@bbs.example", "   @1:234/5", "Test Caller@PELVBBS"},
    {"InternetNoneHidesTheInternetLine", 'N', "John Q  Public", "NONE", "1:234/5", "PELVBBS", nullptr,
     "John Q  Public@1:234/5", "Test Caller@PELVBBS"},
    {"NoneInAnyCase", 'Y', "", "none", "None", "nOnE", nullptr, nullptr, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Screen, HelpNames, ::testing::ValuesIn(help_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Texts, MailboxNameOfABlankUserFallsBackToTheNumber) {
    realnames = 'N';
    copy_field(user_realname, "");
    // A single blank leaves no word to build a name from, so the expected result is the
    // user_number 12 from SetUp, written as text.
    copy_field(user_name, " ");
    char mailbox[40];
    mailbox_name(mailbox, sizeof mailbox);
    EXPECT_STREQ(mailbox, "12");
}

// ---- the add screen

TEST_F(Texts, AddScreenByteForByte) {
    // Enter on the empty address field leaves the add screen without asking for a note, so the
    // expected text ends right after "Add: ". Q then quits from the list.
    ASSERT_EQ(visit("A\rQ"), -1);
    // SetUp configures all three kinds, so all three examples appear. They are fixed texts: the
    // QWK line shows QWK_ADD itself, not the configured PELVBBS.
    const std::string expected =
        "\r\n\r\nThis system supports the following e-mail formats:\r\n\r\n"
        "     Internet - Example Address: Ada.Lovett@harborworks.example\r\n"
        "     Fidonet  - Example Address: Firstname Lastname@Zone:Net/Node\r\n"
        "     QWK      - Example Address: Username@QWK_ADD\r\n\r\n"
        "\r\nYou may add any of the listed types to your address book.\r\n"
        "\r\n\r\nPlease enter the new address to add to your list:\r\n"
        "Add: \r\n";
    EXPECT_EQ(screen_after(out, "A\r\n\f"), expected);
}

struct ExampleCase {
    const char* int_add;
    const char* fido_add;
    const char* qwk_add;
    // Whether the example line of each kind is expected on the screen.
    bool internet, fidonet, qwk;
};

class AddExamples : public ScreenVisit, public ::testing::WithParamInterface<ExampleCase> {};

TEST_P(AddExamples, ShownOnlyForConfiguredKinds) {
    const ExampleCase& c = GetParam();
    copy_field(int_add, c.int_add);
    copy_field(fido_add, c.fido_add);
    copy_field(qwk_add, c.qwk_add);
    ASSERT_EQ(visit("A\rQ"), -1);
    const std::string add = screen_after(out, "A\r\n\f");
    // Comparing the two truth values checks both directions: a missing example fails, and so does
    // one that should be hidden.
    EXPECT_EQ(add.find("Internet - Example") != std::string::npos, c.internet) << add;
    EXPECT_EQ(add.find("Fidonet  - Example") != std::string::npos, c.fidonet) << add;
    EXPECT_EQ(add.find("QWK      - Example") != std::string::npos, c.qwk) << add;
}

// Only the word none, in any mix of capitals, hides an example. Not_Available is treated like any
// configured address, so its examples stay.
INSTANTIATE_TEST_SUITE_P(Screen, AddExamples,
                         ::testing::Values(ExampleCase{"NONE", "1:1/1", "ID", false, true, true},
                                           ExampleCase{"x.example", "none", "ID", true, false, true},
                                           ExampleCase{"x.example", "1:1/1", "None", true, true, false},
                                           ExampleCase{"NONE", "NONE", "NONE", false, false, false},
                                           ExampleCase{"Not_Available", "Not_Available", "Not_Available",
                                                       true, true, true}));

// For an ANSI caller the address field is a blue bar of 70 cells.
TEST_F(Texts, AnsiCallerSeesTheAddressInputBar) {
    user_misc = UM_ANSI | UM_COLOR;
    attr(7);
    term.take_output();
    ASSERT_EQ(visit("A\rQ"), -1);
    // The 70 blanks are written on the blue background to paint the field, and "\033[70D" then
    // moves the cursor back the same 70 cells, so typing starts in the first one.
    const std::string bar = "Add:\033[0m\033[35m\033[1m \033[37m\033[44m" + std::string(70, ' ') + "\033[70D";
    EXPECT_NE(out.find(bar), std::string::npos);
}

// ---- forced ends inside the screen hand nothing over

TEST_F(Texts, TimeOutInTheAddLoopEndsWithoutHandOff) {
    // With this off, running out of keys means silence instead of the end of input, so the
    // inactivity limit is what ends the visit. The keys stop once the address is entered.
    term.end_of_input_when_empty(false);
    // Exit code 0 means a forced end. A normal return from showuser would give -1.
    EXPECT_EQ(visit("Aone@x.example\r"), 0);
    EXPECT_NE(out.find("Inactive too long."), std::string::npos);
    EXPECT_EQ(script(), "");
}

TEST_F(Texts, InputEndingInTheAddLoopEndsWithoutHandOff) {
    // The keys run out two letters into the note. Here the input itself ends, and the half-entered
    // address must not reach a script.
    EXPECT_EQ(visit("Aone@x.example\rno"), 0);
    EXPECT_EQ(script(), "");
}

}  // namespace
