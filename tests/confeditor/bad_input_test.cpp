// The editor against files and keys it was not made for: huge lines, NUL
// bytes, short files, binary garbage, and every byte value at every prompt.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "doorkit/kit.h"
#include "pelvane/pelvane.h"
#include "tests/confeditor/editor_fixture.h"

namespace {

// Feeds the editor damaged files and unexpected keys and checks what it keeps, shows and saves. A
// test may write the file first, then passes its path and a key script to run_editor and looks at
// the global settings, the recorded output and the saved file. The settings outlive the run, but
// the next run changes them, so they must be checked before run_editor is called again.
class EditorBadInput : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string cfg = dir / "PELVANE.CFG";
};

void expect_fields_in_bounds() {
    EXPECT_LE(strlen(kit_control.sysop_name), 39u);
    EXPECT_LE(strlen(kit_control.system_name), 39u);
    EXPECT_LE(strlen(internet), 24u);
    EXPECT_LE(strlen(timezones), 14u);
    for (const char* c : {c_sen, c_ndt, c_bord, c_head, c_num, c_adds, c_input, c_info, c_empt})
        EXPECT_LE(strlen(c), 24u);
    EXPECT_LE(strlen(int_add), 49u);
    EXPECT_LE(strlen(fido_add), 24u);
    EXPECT_LE(strlen(qwk_add), 24u);
}

TEST_F(EditorBadInput, FilesItWasNotMadeFor) {
    const std::string big(10000, 'w');
    const struct {
        const char* what;
        std::string file;
        void (*check)();
    } cases[] = {
        {"10,000-byte lines are cut and keep the later lines in place",
         "SysopName " + big + "\r\nSystemName " + big + "\r\nInternetOption " + big + "\r\nTimeZone " + big +
             "\r\nc_sen " + big + "\r\n" + std::string(10000, ' ') + "x\r\n",
         [] {
             EXPECT_EQ(std::string(kit_control.sysop_name), std::string(39, 'w'));
             EXPECT_EQ(std::string(internet), std::string(24, 'w'));
             EXPECT_EQ(std::string(timezones), std::string(14, 'w'));
             EXPECT_EQ(std::string(c_sen), std::string(24, 'w'));
             EXPECT_STREQ(c_ndt, "") << "leading blanks skipped however many";
             EXPECT_STREQ(c_bord, "\1b\1h");
         }},
        {"a huge line 17 is no TRUE", std::string(16, '\n') + "RealNames TRUE" + std::string(10000, ' ') + "\r\n",
         [] { EXPECT_EQ(realnames, 'N'); }},
        {"NUL bytes end a value but not its line", std::string("SysopName Da\0na\r\n\0\r\nInternetOption x\r\n", 38),
         [] {
             EXPECT_STREQ(kit_control.sysop_name, "Da");
             EXPECT_STREQ(kit_control.system_name, "") << "a line holding a NUL is a line";
             EXPECT_STREQ(internet, "x");
         }},
        {"fewer than 18 lines keep the other defaults", "SysopName Dana\r\n\r\nSystemName Board\r\n",
         [] {
             EXPECT_STREQ(kit_control.sysop_name, "Dana");
             EXPECT_STREQ(kit_control.system_name, "Board");
             EXPECT_STREQ(internet, "None");
             EXPECT_STREQ(qwk_add, "NONE");
             EXPECT_EQ(realnames, 'N');
         }},
        {"Ctrl-Z ends the file", "SysopName Dana\r\n\x1ASystemName Board\r\n",
         [] { EXPECT_STREQ(kit_control.system_name, "Unknown Board"); }},
        {"no line ends at all", "SysopName " + big, [] { EXPECT_EQ(std::string(kit_control.sysop_name), std::string(39, 'w')); }},
        {"only CR bytes", std::string(5000, '\r'), [] { EXPECT_STREQ(kit_control.sysop_name, "No Name"); }},
    };
    for (const auto& c : cases) {
        write_bytes(cfg, c.file);
        EditorRun r = run_editor(cfg, "");
        c.check();
        expect_fields_in_bounds();
    }
}

TEST_F(EditorBadInput, BinaryGarbageFiles) {
    // The fixed seed gives the same 20 files on each run, so the round number in a failure is
    // enough to find the file again.
    std::mt19937 rng(1234);
    for (int round = 0; round < 20; round++) {
        std::string junk;
        size_t len = 1 + rng() % 30000;
        for (size_t i = 0; i < len; i++) junk.push_back(static_cast<char>(rng() & 0xFF));
        write_bytes(cfg, junk);
        EditorRun r = run_editor(cfg, "Q\r");
        expect_fields_in_bounds();
        // whatever it read, it writes exactly 18 lines
        std::string saved = read_bytes(cfg);
        size_t lines = 0;
        for (size_t at = 0; (at = saved.find("\r\n", at)) != std::string::npos; at += 2) lines++;
        EXPECT_EQ(lines, 18u) << round;
        EXPECT_NE(saved.find("RealNames "), std::string::npos);
    }
}

// All 256 byte values except those listed, in order.
std::string every_byte_but(const std::string& except) {
    std::string keys;
    // An int counter, because one of type char could never reach 256 and the loop would not end.
    for (int b = 0; b < 256; b++)
        if (except.find(static_cast<char>(b)) == std::string::npos) keys.push_back(static_cast<char>(b));
    return keys;
}

TEST_F(EditorBadInput, KeysOfEveryByteValueAtEveryPrompt) {
    const std::string main_keys = std::string("ABDEFGHIJKQabdefghijkq");
    const std::string colour_keys = std::string("ABCDEFGHIQabcdefghiq");

    // main menu: nothing but its letters does anything
    EditorRun menu = run_editor(cfg, every_byte_but(main_keys) + "QN");
    EXPECT_EQ(menu.screen().clears(), 2) << "start-up and menu: ignored keys draw nothing";
    // 256 - 22 = 234 ignored keys plus Q and N make 236 requests, one for each key.
    EXPECT_EQ(menu.asked.size(), 256u - main_keys.size() + 2);

    // a text prompt: only 32..127, Enter ends, never stored
    std::string all_but_enter = every_byte_but("\r");
    // The keys come in rising order, so Backspace (8) arrives while the entry is still empty and
    // removes nothing.
    run_editor(cfg, "G" + all_but_enter + "\rQ\r");
    std::string printable;
    // Runs from 32 to 80; the later printable keys find the 49 places taken.
    for (int b = 32; b < 32 + 49; b++) printable.push_back(static_cast<char>(b));
    EXPECT_EQ(std::string(int_add), printable) << "49 characters from 32 up; '@' and '`' among them";
    EXPECT_NE(read_bytes(cfg).find("int_add " + printable + "\r\n"), std::string::npos);

    // the colour prompt: 0..127 as typed, but never NUL, LF, Ctrl-Z or Enter
    run_editor(cfg, "KA" + all_but_enter + "\rQQN");
    std::string expected = {1, 2, 3, 4, 5, 6, 9, 11, 12};  // 7 was rubbed out by Backspace (8)
    for (int b = 14; b <= 25; b++) expected.push_back(static_cast<char>(b));
    // 6 + 3 + 12 + 3 = 24 characters fill the setting, so 30 and what comes after it are dropped.
    for (int b = 27; b <= 29; b++) expected.push_back(static_cast<char>(b));
    EXPECT_EQ(std::string(c_sen), expected);

    // the colour menu and the save question ignore every other key
    const std::string before = read_bytes(cfg);
    EditorRun colours = run_editor(cfg, "K" + every_byte_but(colour_keys) + "QQ" + every_byte_but("YNyn\r") + "n");
    // No keys left shows that the save question went on asking through 251 unwanted keys until the
    // final n.
    EXPECT_EQ(colours.keys_left, 0u);
    EXPECT_EQ(colours.screen().clears(), 4) << "start-up, main, colour, main";
    EXPECT_EQ(read_bytes(cfg), before);
}

}  // namespace
