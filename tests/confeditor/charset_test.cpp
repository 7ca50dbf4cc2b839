// The local console's character set as the POSIX host picks it from the
// locale (the Windows console is switched to code page 437 instead).
#include <gtest/gtest.h>

#include <cstring>

#include "doorkit/kit.h"
#include "tests/confeditor/editor_fixture.h"

namespace {

class ConsoleCharset : public ::testing::Test {
protected:
    void SetUp() override {
        kit_reset();
        kit_control.user_ansi = true;
    }
    void TearDown() override { kit_reset(); }
};

// The operator's terminal decides how code page 437 text goes out: as it
// is, or each byte as the UTF-8 character of its DOS glyph, the console's
// own controls (and the sequences made of them) untouched.
TEST_F(ConsoleCharset, CodePageBytesFollowTheTerminalsCharacterSet) {
    const unsigned char box[8] = {0xDA, 0xC4, 0xB7, 0xB3, 0xD4, 0xBC, 0xCD, 0xBA};
    memcpy(kit_control.kit_box_chars, box, 8);
    auto screen = [] {
        kit_draw_box(1, 1, 3, 3);
        kit_printf("\n\r\1\x7f\xB0\b \b\t\a\x1b[m");
    };
    const struct {
        const char* locale;
        std::string bytes;
    } cases[] = {
        {"C", "\033[0;37;40m\033[1;1H\xDA\xC4\xB7\033[2;1H\xB3 \xBA\033[3;1H\xD4\xCD\xBC"
              "\n\r\1\x7f\xB0\b \b\t\a\033[m"},
        {"C.UTF-8", "\033[0;37;40m\033[1;1H\u250C\u2500\u2556\033[2;1H\u2502 \u2551\033[3;1H\u2558\u2550\u255D"
                    "\n\r\u263A\u2302\u2591\b \b\u25CB\u2022\033[m"},
        {"en_GB.utf8", "\033[0;37;40m\033[1;1H\u250C\u2500\u2556\033[2;1H\u2502 \u2551\033[3;1H\u2558\u2550"
                       "\u255D\n\r\u263A\u2302\u2591\b \b\u25CB\u2022\033[m"},
    };
    for (const auto& c : cases) {
        ScriptedConsole con("", c.locale);
        kit_console_open();
        screen();
        EXPECT_EQ(con.out, c.bytes) << c.locale;
    }
}

}  // namespace
