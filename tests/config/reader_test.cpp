// The kit's configuration reader: how a file is cut into keyword lines,
// which file is opened, and what the door's keyword handler keeps.
#include <gtest/gtest.h>

#include <random>

#include "host/host.h"
#include "tests/config/config_fixture.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Feeds configuration text to the kit's reader and checks what comes out of it. A handler passed
// to ConfigFile sees the keyword and value of each line, and record_handler gathers them in
// handed, which shows how lines are cut. Without a handler the door's global settings are
// compared, which shows what is kept; the opening tests give run_reader a path instead. Results,
// settings and od_control are shared globals, so reset_door_and_kit must come before each read
// that is checked: SetUp does it for a test's first read, and the loops repeat it for each case.
class Reader : public ::testing::Test {
protected:
    void SetUp() override { reset_door_and_kit(); }
};

// ---------------------------------------------------------------- lines

struct LineCase {
    const char* what;
    std::string file;
    Pairs expected;
};

TEST_F(Reader, CutsLinesIntoKeywordAndValue) {
    // "K " and x254 together fill one piece of 256 characters exactly. x44 then starts the next
    // piece, where it stands as a keyword of its own, cut to 32 characters, with an empty value.
    const std::string x254(254, 'x'), x44(44, 'x'), X32(32, 'X');
    // Two rows depend on how their literals are written. The NUL row passes the length 15, since a
    // std::string made from the bare literal would stop after "A va". The Ctrl-Z row splits its
    // literal because B is a hexadecimal digit and would otherwise be drawn into the \x1A escape.
    const LineCase cases[] = {
        {"blanks around, keyword upper-cased, inner blanks kept",
         "  \tinternetOption  \t gate@host.example  uucp \t \r\n",
         {{"INTERNETOPTION", "gate@host.example  uucp"}}},
        {"keyword alone gives an empty value", "DisableLogging\r\n", {{"DISABLELOGGING", ""}}},
        {"comment, blank and white-space lines are no lines", ";DisableLogging\r\n\r\n \t \r\n   ; note\r\n", {}},
        {"';' ends the value", "c_head \1c\1h;cyan\r\n", {{"C_HEAD", "\1c\1h"}}},
        {"tab separates like a space", "c_sen\t\1r\r\n", {{"C_SEN", "\1r"}}},
        {"bare LF ends a line too", "A 1\nB 2\n", {{"A", "1"}, {"B", "2"}}},
        {"last line without line end", "A 1\r\nB 2", {{"A", "1"}, {"B", "2"}}},
        {"CR ends the content of its line", "A 1\rB 2\r\nC 3\r\n", {{"A", "1"}, {"C", "3"}}},
        {"a NUL byte ends the content", std::string("A va\0lue\r\nB 2\r\n", 15), {{"A", "va"}, {"B", "2"}}},
        {"Ctrl-Z ends the file", "A 1\r\n\x1A" "B 2\r\n", {{"A", "1"}}},
        {"only 32 characters of a keyword count", std::string(40, 'x') + " v\r\n", {{X32, "v"}}},
        {"a line over 256 characters is read in pieces",
         "K " + x254 + x44 + "\r\nNext 1\r\n",
         {{"K", x254}, {std::string(32, 'X'), ""}, {"NEXT", "1"}}},
        {"a piece ending exactly at the line end leaves no empty line", "K " + x254 + "\r\nN 1\r\n",
         {{"K", x254}, {"N", "1"}}},
    };
    for (const LineCase& c : cases) {
        // The comparison below takes the whole of handed, so no pair of the case before may be
        // left in it.
        reset_door_and_kit();
        ConfigFile f(c.file, record_handler);
        EXPECT_EQ(handed, c.expected) << c.what;
    }
}

TEST_F(Reader, TenThousandByteLineIsReadPieceByPieceWithoutOverrun) {
    std::string file = "TimeZone " + std::string(10000, 'z') + "\r\nc_info \1r\r\n";
    ConfigFile f(file, record_handler);
    // 10,009 characters: 39 whole pieces and a last one of 25.
    ASSERT_EQ(handed.size(), 41u);
    EXPECT_EQ(handed[0].first, "TIMEZONE");
    // "TimeZone " takes 9 of the first piece's 256 characters, which leaves 247 for the value.
    EXPECT_EQ(handed[0].second, std::string(247, 'z'));
    // The whole pieces have the indexes 0 to 38, so index 39 is the remainder, 10,009 - 39 * 256 =
    // 25. It holds no blank, so all of it is keyword, and 25 is below the limit of 32.
    EXPECT_EQ(handed[39].first, std::string(25, 'Z'));
    EXPECT_EQ(handed[40], (std::pair<std::string, std::string>{"C_INFO", "\1r"}));

    reset_door_and_kit();
    // Read without a handler, the first piece sets timezones, cut to 14 characters. The pieces of
    // z after it name no setting and so cannot overwrite it.
    ConfigFile g(file);
    EXPECT_STREQ(timezones, std::string(14, 'z').c_str());
    EXPECT_STREQ(c_info, "\1r");
}

TEST_F(Reader, BinaryGarbageChangesNothingItCannotName) {
    // The fixed seed gives the same bytes in every run, since the standard fixes the sequence of
    // mt19937, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string junk;
    for (int i = 0; i < 20000; i++) junk.push_back(static_cast<char>(rng() & 0xFF));
    for (char& ch : junk)
        if (ch == 0x1A) ch = 'x';  // keep the whole file in play
    // The line end in front closes whatever line the junk left open, so that c_empt starts a line
    // of its own.
    ConfigFile f(junk + "\r\nc_empt \1w\r\n");
    EXPECT_STREQ(c_empt, "\1w");
    // Random bytes might spell a keyword, so these fields are held to their greatest lengths and
    // not to their defaults.
    for (const char* field : {c_sen, c_ndt, c_bord, c_head, c_num, c_adds, c_input, c_info})
        EXPECT_LE(strlen(field), 24u);
    EXPECT_LE(strlen(internet), 24u);
    EXPECT_LE(strlen(timezones), 14u);
    EXPECT_LE(strlen(int_add), 49u);
}

// ---------------------------------------------------------------- door settings

struct SettingCase {
    const char* what;
    std::string file;
    // The address of the setting, not a copy of its text: the table is built before the first case
    // runs, and the text is read only at the comparison.
    const char* field;
    std::string expected;
};

// Each row looks at one setting, even where its file sets several. The repeated TimeZone is a
// keyword of 40 characters; cut to 32 it is still the word four times over and matches nothing. In
// the row with SysopName, qwk_add without a value replaces the default Not_Available by an empty
// text.
TEST_F(Reader, KeywordHandlerStoresTheDoorsSettings) {
    const SettingCase cases[] = {
        {"lower-case keyword with blanks", "  timezone     TZ=EST5EDT   \r\n", timezones, "TZ=EST5EDT"},
        {"tab then Ctrl-A value", "c_sen\t\1r\r\n", c_sen, "\1r"},
        {"';' inside a value", "c_head \1c\1h;cyan\r\n", c_head, "\1c\1h"},
        {"empty InternetOption after a set one", "InternetOption SUUCP\r\nInternetOption\r\n", internet, ""},
        {"later line wins", "c_num \1r\r\nc_num \1g\1h\r\n", c_num, "\1g\1h"},
        {"mixed-case keys", "C_ADDS \1y\r\nINT_ADD bbs.example\r\nFido_Add 1:2/3\r\nqwk_ADD MYBBS\r\n", int_add,
         "bbs.example"},
        {"value cut to 24", "c_bord " + std::string(40, 'b') + "\r\n", c_bord, std::string(24, 'b')},
        {"value cut to 14", "TimeZone TZ=ABCDEFGHIJKLMNOP\r\n", timezones, "TZ=ABCDEFGHIJK"},
        {"value cut to 49", "int_add " + std::string(60, 'd') + "\r\n", int_add, std::string(49, 'd')},
        {"keyword over 32 characters matches nothing",
         "TimeZoneTimeZoneTimeZoneTimeZoneTimeZone TZ=X\r\n", timezones, ""},
        {"kit keywords are not the door's", "SysopName Someone\r\nqwk_add\r\n", qwk_add, ""},
        {"untouched key keeps the door default", "c_sen \1r\r\n", fido_add, "Not_Available"},
    };
    for (const SettingCase& c : cases) {
        // Without the reset, the TZ=ABCDEFGHIJK of one row would still stand in timezones when a
        // later row expects it empty.
        reset_door_and_kit();
        ConfigFile f(c.file);
        EXPECT_EQ(std::string(c.field), c.expected) << c.what;
    }
}

// The setting has three outcomes: 'Y' for the word TRUE in any letter case, 'N' for the other
// values tried, an empty one included, and byte 0 when no line sets it. Blanks and a ';' comment
// after the word do not count, but TRUEX is another word.
TEST_F(Reader, RealNamesIsYesOnlyForTrue) {
    const struct {
        const char* line;
        char expected;
    } cases[] = {
        {"RealNames TRUE\r\n", 'Y'},  {"RealNames true\r\n", 'Y'}, {"realnames TrUe  \r\n", 'Y'},
        {"RealNames Yes\r\n", 'N'},   {"RealNames FALSE\r\n", 'N'}, {"RealNames\r\n", 'N'},
        {"RealNames TRUEX\r\n", 'N'}, {"RealNames TRUE;comment\r\n", 'Y'},
    };
    for (const auto& c : cases) {
        reset_door_and_kit();
        ConfigFile f(c.line);
        EXPECT_EQ(realnames, c.expected) << c.line;
    }
    reset_door_and_kit();
    ConfigFile f("; RealNames TRUE\r\n");
    EXPECT_EQ(realnames, 0) << "absent line keeps byte 0";
}

TEST_F(Reader, FileOfOnlyCommentsBlanksAndOtherKeywordsKeepsDoorDefaults) {
    ConfigFile f("\r\n; comment\r\n   \t\r\n;DisableLogging\r\nSysopName Someone\r\nNoSuchKey value\r\n");
    EXPECT_STREQ(internet, "");
    EXPECT_STREQ(timezones, "");
    EXPECT_STREQ(c_sen, "\1g");
    EXPECT_STREQ(c_ndt, "\1g\1h");
    EXPECT_STREQ(c_bord, "\1b\1h");
    EXPECT_STREQ(c_head, "\1c\1h");
    EXPECT_STREQ(c_num, "\1w\1h");
    EXPECT_STREQ(c_adds, "\1m\1h");
    EXPECT_STREQ(c_input, "\1y\1h");
    EXPECT_STREQ(c_info, "\1c");
    EXPECT_STREQ(c_empt, "\1k\1h");
    EXPECT_STREQ(int_add, "Not_Available");
    EXPECT_STREQ(fido_add, "Not_Available");
    EXPECT_STREQ(qwk_add, "Not_Available");
    EXPECT_EQ(realnames, 0);
    EXPECT_EQ(kit_control.kit_error, 0);
}

// The kit turns its log off anyway once started, so the keyword is seen
// from a handler on a later line.
bool nolog_seen = false;
void nolog_peek(char* keyword, char*) {
    if (std::string(keyword) == "LAST") nolog_seen = kit_control.kit_nolog;
}

TEST_F(Reader, DisableLoggingActsButItsCommentedFormDoesNot) {
    const struct {
        const char* file;
        bool nolog;
    } cases[] = {
        {"DisableLogging\r\nLast\r\n", true},
        {";DisableLogging\r\nLast\r\n", false},
        {"  disablelogging  ; the kit keeps no log\r\nLast\r\n", true},
    };
    for (const auto& c : cases) {
        reset_door_and_kit();
        // Cleared for each case, so that a true can only come from this case's own call of the
        // handler.
        nolog_seen = false;
        ConfigFile f(c.file, nolog_peek);
        EXPECT_EQ(nolog_seen, c.nolog) << c.file;
    }
}

// ---------------------------------------------------------------- opening

TEST_F(Reader, MissingFileSetsErrorFourAndKeepsDefaults) {
    ScratchDir dir;
    InDir in(dir.path());
    for (std::string path : {dir / "PELVANE.CFG", std::string("PELVANE.CFG"), dir / "sub/PELVANE.CFG",
                             std::string("")}) {
        reset_door_and_kit();
        run_reader(path);
        EXPECT_EQ(kit_control.kit_error, 4) << path;
        EXPECT_STREQ(int_add, "Not_Available") << path;
    }
}

TEST_F(Reader, FallsBackToTheBareNameInTheCurrentDirectory) {
    ScratchDir dir;
    write_bytes(dir / "PELVANE.CFG", "TimeZone TZ=CWD0\r\n");
    InDir in(dir.path());
    for (const char* path : {"/no/such/folder/PELVANE.CFG", "C:PELVANE.CFG", "/no/such:folder/x:PELVANE.CFG"}) {
        reset_door_and_kit();
        run_reader(path);
        EXPECT_STREQ(timezones, "TZ=CWD0") << path;
        EXPECT_EQ(kit_control.kit_error, 0) << path;
    }
}

TEST_F(Reader, FormedPathIsPreferredAndFoundInAnyLetterCase) {
    ScratchDir dir, cwd;
    write_bytes(dir / "pelvane.cfg", "TimeZone TZ=PATH\r\n");
    // This file matches the wanted name letter for letter while the one in dir differs in case, so
    // a reader that missed the other spelling would fall back to TZ=CWD and fail.
    write_bytes(cwd / "PELVANE.CFG", "TimeZone TZ=CWD\r\n");
    InDir in(cwd.path());
    run_reader(dir / "PELVANE.CFG");
    EXPECT_STREQ(timezones, "TZ=PATH");
}

}  // namespace
