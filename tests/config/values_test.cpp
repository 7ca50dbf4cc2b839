// The value readers of the kit's keywords: numbers, hexadecimal, times,
// yes/no and colour words.
#include <gtest/gtest.h>

#include <string>

#include "doorkit/kit.h"

namespace {

// Calls the kit's value readers on short texts and compares each result with a table row. The
// readers turn the value of a configuration line into a number, a time, a flag or a colour
// attribute, and text they cannot use gives a plain default. Only get_next_time keeps a place
// between calls, through the caller's pointer.
TEST(ConfigValues, Numbers) {
    const struct {
        const char* text;
        // The 16-bit result is the remainder by 65536: 115200 - 65536 = 49664. Characters before
        // the first digit are skipped, even a minus sign.
        unsigned expected16;
        unsigned long expected32;
    } cases[] = {
        {"", 0, 0},
        {"abc", 0, 0},
        {"-5", 5, 5},
        {"  42  ", 42, 42},
        {"x12y3", 12, 12},
        {"65535", 65535, 65535},
        {"65536", 0, 65536},  // 16 bits wrap
        {"115200", 49664, 115200},
        {"4294967295", 65535, 4294967295ul},
        {"007", 7, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(get_config_unsigned(c.text), c.expected16) << c.text;
        EXPECT_EQ(get_config_ulong(c.text), c.expected32) << c.text;
    }
}

// Reading starts at the first decimal digit, and letters count only after it: F8 gives 8, FF gives
// 0, and 0x2F8 stops at the x with 0.
TEST(ConfigValues, Hexadecimal) {
    const struct {
        const char* text;
        unsigned expected;
    } cases[] = {
        {"3F8", 0x3F8}, {"2f8", 0x2F8}, {"F8", 0x8},  {"FF", 0},   {"", 0},
        {"0x2F8", 0},   {"  1ab", 0x1AB}, {"12345", 0x2345},  // 16 bits
    };
    for (const auto& c : cases) EXPECT_EQ(get_config_hex(c.text), c.expected) << c.text;
}

TEST(ConfigValues, TimesMoveThePositionPastWhatTheyRead) {
    const struct {
        const char* text;
        unsigned minutes;
        // Seconds are passed over but not counted: "  8.15,30" consumes 9 characters and gives 8 *
        // 60 + 15 = 495.
        size_t consumed;
    } cases[] = {
        {"8:15", 495, 4},       {"  8.15,30", 495, 9}, {"12", 720, 2},     {"23;59", 1439, 5},
        {":30", 0, 0},          {"  x", 0, 2},         {"1:2:3:4", 62, 6}, {"8:15 12:00", 495, 4},
        {"\t0:00", 0, 5},       {"24:00", 1440, 5},
    };
    for (const auto& c : cases) {
        const char* p = c.text;
        EXPECT_EQ(get_next_time(&p), c.minutes) << c.text;
        EXPECT_EQ(static_cast<size_t>(p - c.text), c.consumed) << c.text;
    }
    const char* window = "8:15 12:00";
    EXPECT_EQ(get_next_time(&window), 495u);
    // The first call stopped before the blank; this one skips it and ends at the end of the text.
    EXPECT_EQ(get_next_time(&window), 720u);
    EXPECT_STREQ(window, "");
}

TEST(ConfigValues, YesNo) {
    // The first character after leading blanks decides, in either letter case.
    for (const char* yes : {"1", "T", "true", "y", "Yes", "G", "good", "  \tY"}) EXPECT_EQ(is_true(yes), 1) << yes;
    for (const char* no : {"", "0", "N", "false", "x", "  ", " no"}) EXPECT_EQ(is_true(no), 0) << no;
}

TEST(ConfigValues, ColourWords) {
    const struct {
        std::string text;
        unsigned attr;
    } cases[] = {
        {"", 0x07},
        {"bright white", 0x0F},
        {"cyan", 0x03},
        {"dark cyan", 0x03},
        {"dark red", 0x04},
        {"dark", 0x07},
        {"BLUE white", 0x71},
        {"red green blue", 0x14},  // later colour words set the background again
        {"flashing bright yellow on blue", 0x9E},
        {"Grey Brown", 0x67},
        {"bright", 0x0F},
        {"\tmagenta\t black ", 0x05},
        {"white bright", 0x0F},
        {"black", 0x00},
        {"CYAN" + std::string(40, 'x'), 0x07},
        {std::string(300, 'r') + " green", 0x02},
    };
    for (const auto& c : cases) EXPECT_EQ(kit_colour_config(c.text.c_str()), c.attr) << c.text;
}

}  // namespace
