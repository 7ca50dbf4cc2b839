// Choosing the script form: the Internet address test, the option words,
// and quoting outside text into a Baja string.
#include <gtest/gtest.h>

#include <string>

#include "pelvane/handoff.h"

namespace {

TEST(InternetAddressTest, AllThreeConditions) {
    const struct {
        const char* address;
        bool internet;
    } cases[] = {
        {"user@example.com", true},
        {"first.last@example.com", true},
        {"user@example.com.", true},
        {"user@.", true},
        {"@.", true},
        {"a@b.c@d", true},              // last '.' after the first '@'
        {"a.b@c@d", false},             // last '.' before the first '@'
        {"user@example", false},        // QWK form: no '.' after '@'
        {"first.last@BBSID", false},    // only dot before '@'
        {"user.@host", false},
        {"Jo Ann@1:2/3", false},        // Fidonet: has ':'
        {"Jo Ann@1:2/3.4", false},
        {"user@example.com:25", false},
        {"no.at.sign", false},
        {"", false},
    };
    for (auto& c : cases) EXPECT_EQ(is_internet_address(c.address), c.internet) << c.address;
}

// The order of the checks matters: QUIT wins even with a gateway option, then NONE, SUUCP or a
// blank option gives Plain, and only then does the address test choose Gateway. The words match
// whole and in any case, so "QUIT " with a blank after it is an ordinary address.
TEST(ScriptForm, QuitThenOptionWordsThenTheInternetTest) {
    const struct {
        const char* address;
        const char* option;
        ScriptForm form;
    } cases[] = {
        {"QUIT", "uucp@1:2/3", ScriptForm::Quit},
        {"quit", "NONE", ScriptForm::Quit},
        {"qUiT", "", ScriptForm::Quit},
        {"QUIT ", "NONE", ScriptForm::Plain},        // not the word
        {"QUITS", "uucp@1:2/3", ScriptForm::Plain},
        {"user@example.com", "NONE", ScriptForm::Plain},
        {"user@example.com", "none", ScriptForm::Plain},
        {"user@example.com", "SUUCP", ScriptForm::Plain},
        {"user@example.com", "sUuCp", ScriptForm::Plain},
        {"user@example.com", "uucp@1:2/3", ScriptForm::Gateway},
        {"user@example.com", "", ScriptForm::Plain},       // no gateway named
        {"user@example.com", "  \t", ScriptForm::Plain},
        {"user@example.com", " gw@1:2/3", ScriptForm::Gateway},
        {"Jo Ann@1:2/3", "uucp@1:2/3", ScriptForm::Plain},
        {"Sysop@MYBBS", "uucp@1:2/3", ScriptForm::Plain},
        {"first.last@MYBBS", "uucp@1:2/3", ScriptForm::Plain},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " / " + c.option);
        EXPECT_EQ(script_form(c.address, c.option), c.form);
    }
}

TEST(ScriptForm, FileModeWord) {
    EXPECT_TRUE(is_file_mode("FILE"));
    EXPECT_TRUE(is_file_mode("file"));
    EXPECT_TRUE(is_file_mode("File"));
    EXPECT_FALSE(is_file_mode("EMAIL"));
    EXPECT_FALSE(is_file_mode("FILES"));
    EXPECT_FALSE(is_file_mode(""));
}

// Quotes and backslashes get a backslash in front, and control bytes become \x with two hex
// digits, so the text can neither end the string nor start an escape of its own. Bytes from 0x80
// up pass unchanged.
TEST(BajaQuote, OutsideTextBecomesDataOnly) {
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"user@example.com", "user@example.com"},
        {"a\"b", "a\\\"b"},
        {"a\\b", "a\\\\b"},
        {"\\\"", "\\\\\\\""},
        {"a\\1hb", "a\\\\1hb"},                 // a typed Ctrl-A code stays text
        {"\x01" "h\r\n\t", "\\x01h\\x0d\\x0a\\x09"},
        {"\x7f", "\\x7f"},
        {"\x82\xe9", "\x82\xe9"},
        {"", ""},
    };
    for (auto& c : cases) {
        char out[64];
        // The result is the length written, without the closing NUL.
        EXPECT_EQ(baja_quote(c.text.c_str(), out, sizeof out), c.quoted.size()) << c.text;
        EXPECT_EQ(std::string(out), c.quoted);
    }
}

// Six bytes leave room for five characters and the NUL. An escape that does not fit whole is
// dropped, since a lone backslash at the end would swallow the script's closing quote.
TEST(BajaQuote, NeverCutsAnEscapeInHalf) {
    char out[6];
    EXPECT_EQ(baja_quote("ab\"cd", out, sizeof out), 5u);
    EXPECT_STREQ(out, "ab\\\"c");
    // Four characters are in, and the two of the escaped quote would make six, so the output stops
    // at four.
    EXPECT_EQ(baja_quote("abcd\"", out, sizeof out), 4u);
    EXPECT_STREQ(out, "abcd");
    // The escape \x01 takes four characters where only two are left.
    EXPECT_EQ(baja_quote("abc\x01", out, sizeof out), 3u);
    EXPECT_STREQ(out, "abc");
}

}  // namespace
