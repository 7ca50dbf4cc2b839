// The configuration editor run in process with a scripted console: what
// it shows, what each key does, the file it reads by position and the
// 18 lines it writes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>

#include "doorkit/kit.h"
#include "host/host.h"
#include "pelvane/pelvane.h"
#include "tests/confeditor/editor_fixture.h"

namespace {

// Plays key scripts to the editor and checks the screens, the settings and the file that result. A
// test calls run_editor, takes the screen at a key request with screen_at(k), which is the picture
// after k keys were used, and compares the file with kDefaultFile or a variant built by
// default_file_with. Many scripts end in Q and an answer to the save question; one that runs out
// of keys ends the run unsaved. Two tables tie the letters of the text and colour items to their
// file line, keyword and setting.
std::string item_row(char key, const std::string& label, const std::string& value, size_t width = 30) {
    std::string padded = label;
    if (padded.size() < width) padded.resize(width, ' ');
    return std::string("  [") + key + "] " + padded + ": " + value;
}

// The file's lines without their CR LF.
std::vector<std::string> lines_of(const std::string& file) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < file.size()) {
        size_t end = file.find("\r\n", at);
        if (end == std::string::npos) end = file.size();
        lines.push_back(file.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The default file with line n (1-based) replaced.
std::string default_file_with(int n, const std::string& line) {
    std::vector<std::string> lines = lines_of(kDefaultFile);
    // n has to be 1 to 18, as the default file has 18 lines.
    lines[static_cast<size_t>(n - 1)] = line;
    std::string file;
    for (const std::string& l : lines) file += l + "\r\n";
    return file;
}

class Editor : public ::testing::Test {
protected:
    // Must stand before cfg, which is built from it. The file itself is not created, so a test
    // that writes none starts without one.
    ScratchDir dir;
    std::string cfg = dir / "PELVANE.CFG";
};

// ---------------------------------------------------------------- first run

TEST_F(Editor, WithoutFileShowsDefaultsAndEnterSavesThem) {
    EditorRun r = run_editor(cfg, "Q\r");
    Screen menu = r.screen_at(0);
    EXPECT_EQ(menu.row(1), "                    Pelvane 2.23 Configuration");
    EXPECT_EQ(menu.row(2), std::string(79, '\xC4'));
    const std::string rows[] = {
        item_row('A', "SysOp Name", "No Name"),
        item_row('B', "BBS Name", "Unknown Board"),
        item_row('D', "Internet Mail Option", "None"),
        item_row('E', "TimeZone Variable ", "TZ=CST6EDT"),
        item_row('F', "Use Logging", "Yes"),
        item_row('G', "Internet Address", "NONE"),
        item_row('H', "Fidonet Address", "NONE"),
        item_row('I', "QWK Address", "NONE"),
        item_row('J', "System Uses Real Names", "No"),
        "  [K] Color Configuration",
        "  [Q] Quit Configuration",
        "Press the key corresponding to the option of your choice:",
    };
    for (int i = 0; i < 12; i++) EXPECT_EQ(menu.row(3 + i), rows[i]) << "row " << 3 + i;
    // colours: title bright white, rule dark red, brackets dark cyan, key
    // letter and value bright cyan
    EXPECT_EQ(menu.attr(1, 21), 0x0F);
    EXPECT_EQ(menu.attr(1, 34), 0x03);
    EXPECT_EQ(menu.attr(2, 1), 0x04);
    EXPECT_EQ(menu.attr(3, 3), 0x03);
    EXPECT_EQ(menu.attr(3, 4), 0x0B);
    // Six columns of "  [A] ", 30 of label and 2 of ": " put the value at column 39.
    EXPECT_EQ(menu.attr(3, 39), 0x0B);
    EXPECT_EQ(menu.attr(14, 1), 0x0F);

    EXPECT_EQ(read_bytes(cfg), kDefaultFile);
    EXPECT_EQ(r.keys_left, 0u);
}

TEST_F(Editor, EveryAcceptedKeyOpensTheBoxWithThePromptInside) {
    EditorRun r = run_editor(cfg, "Q");
    // Request 0 waited for Q at the menu; request 1 is the save question's, and finds the script
    // empty.
    Screen s = r.screen_at(1);  // at the save question
    EXPECT_EQ(s.at(12, 5), '\xDA');
    EXPECT_EQ(s.at(12, 6), '\xC4');
    EXPECT_EQ(s.at(12, 74), '\xC4');
    EXPECT_EQ(s.at(12, 75), '\xB7');
    for (int row = 13; row <= 15; row++) {
        EXPECT_EQ(s.at(row, 5), '\xB3') << row;
        EXPECT_EQ(s.at(row, 75), '\xBA') << row;
    }
    EXPECT_EQ(s.at(16, 5), '\xD4');
    EXPECT_EQ(s.at(16, 6), '\xCD');
    EXPECT_EQ(s.at(16, 75), '\xBC');
    EXPECT_EQ(s.at(12, 76), ' ');
    // substr(4) drops the four blank columns left of the box. Inside are 69 columns: one blank, 24
    // for the question and 44 blanks.
    EXPECT_EQ(s.row(14).substr(4), "\xB3 Save any changes (Y/n)? " + std::string(44, ' ') + "\xBA");
    EXPECT_EQ(s.row(15).substr(4), "\xB3" + std::string(69, ' ') + "\xBA");
    EXPECT_EQ(s.cursor_row(), 14);
    // The question starts at column 7 and is 24 long, so the cursor rests at 31.
    EXPECT_EQ(s.cursor_column(), 7 + 24);

    // the same box before a prompt in the colour menu
    EditorRun k = run_editor(cfg, "KC");
    EXPECT_EQ(k.screen_at(2).at(12, 5), '\xDA');
    EXPECT_EQ(k.screen_at(2).at(16, 75), '\xBC');
    // and after keys without a prompt, before the menu is drawn again
    const std::string box_start = "\033[12;5H\xDA";
    for (const std::string keys : {"F", "J", "K", "KQ"}) {
        EditorRun t = run_editor(cfg, keys);
        // The bytes between the last key's request and the next one. The redrawn menu clears the
        // box from the screen, so it has to be looked for in the bytes and not with screen_at. The
        // entry asked[keys.size()] exists because a request that finds no key is noted too.
        size_t from = t.asked[keys.size() - 1], to = t.asked[keys.size()];
        EXPECT_NE(t.out.substr(from, to - from).find(box_start), std::string::npos) << keys;
    }
    // ... and the prompt starts at row 14, column 7
    EditorRun a = run_editor(cfg, "A");
    EXPECT_EQ(a.screen_at(1).row(14).substr(6, 22), "Enter the SysOp Name: ");
    EXPECT_EQ(a.screen_at(1).attr(14, 7), 0x0B);
}

TEST_F(Editor, SaveAnswers) {
    const struct {
        const char* keys;
        // Enter counts as yes. In "Qxq \x1b\ny" the keys between Q and y are ignored, Escape and
        // LF included; running out of keys saves nothing.
        bool saved;
    } cases[] = {
        {"Q\r", true}, {"QY", true}, {"Qy", true}, {"QN", false}, {"Qn", false},
        {"Qxq \x1b\ny", true}, {"Q", false},  // end of input at the question
    };
    for (const auto& c : cases) {
        // A new folder each time, so a file saved by an earlier case cannot pass for this one's.
        ScratchDir d;
        run_editor(d / "PELVANE.CFG", c.keys);
        EXPECT_EQ(exists(d / "PELVANE.CFG"), c.saved) << c.keys;
        if (c.saved) {
            EXPECT_EQ(read_bytes(d / "PELVANE.CFG"), kDefaultFile) << c.keys;
        }
    }
}

// ---------------------------------------------------------------- items

TEST_F(Editor, TogglesFlipAndPressedTwiceRestore) {
    EditorRun r = run_editor(cfg, "FFJJQ\r");
    EXPECT_EQ(r.screen_at(1).row(7), item_row('F', "Use Logging", "No"));
    EXPECT_EQ(r.screen_at(2).row(7), item_row('F', "Use Logging", "Yes"));
    EXPECT_EQ(r.screen_at(3).row(11), item_row('J', "System Uses Real Names", "Yes"));
    EXPECT_EQ(r.screen_at(4).row(11), item_row('J', "System Uses Real Names", "No"));
    EXPECT_EQ(read_bytes(cfg), kDefaultFile);

    // Lower-case letters do the same. The run starts from the file just saved, which holds the
    // defaults.
    run_editor(cfg, "fjQ\r");
    std::vector<std::string> lines = lines_of(read_bytes(cfg));
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[16], "RealNames TRUE");
    // Without the leading semicolon the line switches logging off.
    EXPECT_EQ(lines[17], "DisableLogging");
}

// One text item of the main menu: line is its 1-based place in the file, max the longest value
// stored. field points at the live setting, so it shows what the latest run left.
struct TextItemCase {
    char key;
    int line;
    const char* keyword;
    size_t max;
    char* field;
};

const TextItemCase kTextItems[] = {
    {'A', 1, "SysopName", 39, kit_control.sysop_name},
    {'B', 2, "SystemName", 39, kit_control.system_name},
    {'D', 3, "InternetOption", 24, internet},
    {'E', 4, "TimeZone", 14, timezones},
    {'G', 14, "int_add", 49, int_add},
    {'H', 15, "fido_add", 24, fido_add},
    {'I', 16, "qwk_add", 24, qwk_add},
};

TEST_F(Editor, EnterAtOnceStoresAnEmptyValueThatReadsBackEmpty) {
    for (const TextItemCase& c : kTextItems) {
        ScratchDir d;
        std::string path = d / "PELVANE.CFG";
        run_editor(path, std::string(1, c.key) + "\rQ\r");
        EXPECT_EQ(read_bytes(path), default_file_with(c.line, std::string(c.keyword) + " ")) << c.key;

        EditorRun again = run_editor(path, "QN");
        EXPECT_STREQ(c.field, "") << c.key;
        // the lines after it are still in their places
        EXPECT_STREQ(c_sen, "\1g") << c.key;
        EXPECT_STREQ(qwk_add, c.key == 'I' ? "" : "NONE") << c.key;
        EXPECT_EQ(realnames, 'N') << c.key;
    }
}

TEST_F(Editor, TypedValuesAreCutAtTheirMaximumAndKeepTheirRange) {
    for (const TextItemCase& c : kTextItems) {
        ScratchDir d;
        std::string path = d / "PELVANE.CFG";
        // 60 characters offered; out-of-range keys ignored
        std::string keys = std::string(1, c.key) + "\x1f\x80\xff" + std::string(60, 'v') + "\rQ\r";
        // 31 and 128 lie just outside the range 32 to 127. 60 is more than the largest maximum,
        // 49, so each field is filled and the surplus keys are dropped.
        run_editor(path, keys);
        EXPECT_EQ(std::string(c.field), std::string(c.max, 'v')) << c.key;
        EXPECT_EQ(lines_of(read_bytes(path))[static_cast<size_t>(c.line - 1)],
                  std::string(c.keyword) + " " + std::string(c.max, 'v'))
            << c.key;
    }
}

TEST_F(Editor, BackspaceRemovesTypedCharactersOnly) {
    const struct {
        std::string typed;
        std::string stored;
        // A Backspace that removes something echoes as back, blank, back; on an empty entry it
        // echoes nothing, so four of them after "abc" give three echoes.
        std::string echo;
    } cases[] = {
        {"\b\bab\r", "ab", "ab\n\r"},
        {"x\bSUUCP\r", "SUUCP", "x\b \bSUUCP\n\r"},
        {"abc\b\b\b\b\r", "", "abc\b \b\b \b\b \b\n\r"},
        {"a\x7f\r", "a\x7f", "a\x7f\n\r"},  // DEL is a character of the range
    };
    for (const auto& c : cases) {
        EditorRun r = run_editor(cfg, "D" + c.typed + "QN");
        EXPECT_EQ(std::string(internet), c.stored) << c.typed;
        std::string prompt = "Enter full GUUCP address, SUUCP, or NONE : ";
        size_t at = r.out.find(prompt);
        ASSERT_NE(at, std::string::npos);
        std::string after = r.out.substr(at + prompt.size());
        // the echo follows the colour of the typed text
        size_t echo_at = after.find('m') + 1;
        // Compared over the length of the echo alone, since more output follows when the menu is
        // drawn again.
        EXPECT_EQ(after.substr(echo_at, c.echo.size()), c.echo) << c.typed;
    }
}

// ---------------------------------------------------------------- colours

struct ColourCase {
    char key;
    int line;
    const char* keyword;
    char* setting;
    const char* label;
};

const ColourCase kColours[] = {
    {'A', 5, "c_sen", c_sen, "Plain Words of Date and Time Line "},
    {'B', 6, "c_ndt", c_ndt, "Title, Name, Date, and Time "},
    {'C', 7, "c_bord", c_bord, "Borders "},
    {'D', 8, "c_head", c_head, "Headings "},
    {'E', 9, "c_num", c_num, "Numbers and word Note "},
    {'F', 10, "c_adds", c_adds, "Addresses and note Text "},
    {'G', 11, "c_input", c_input, "Input Prompts "},
    {'H', 12, "c_info", c_info, "Displayed Information "},
    {'I', 13, "c_empt", c_empt, "Empty Address Slots "},
};

TEST_F(Editor, ColourMenuShowsItsLinesAndTheCtrlAGlyph) {
    EditorRun r = run_editor(cfg, "K");
    Screen s = r.screen_at(1);
    EXPECT_EQ(s.row(1), "                    Pelvane 2.23 Configuration");
    EXPECT_EQ(s.attr(1, 21), 0x0B);
    EXPECT_EQ(s.row(2), std::string(79, '\xC4'));
    EXPECT_EQ(s.row(3), "Use valid BBS Ctrl-A codes.  See the manual of your BBS");
    EXPECT_EQ(s.row(4), "for more information.  Press Ctrl-A for \1.");
    for (int i = 0; i < 9; i++) {
        std::string defaults[9] = {"\1g", "\1g\1h", "\1b\1h", "\1c\1h", "\1w\1h", "\1m\1h", "\1y\1h", "\1c", "\1k\1h"};
        EXPECT_EQ(s.row(6 + i), item_row(kColours[i].key, kColours[i].label, defaults[i], 35)) << i;
    }
    EXPECT_EQ(s.row(16), "  [Q] Quit Back to Main Configuration");
    EXPECT_EQ(s.row(18), "Press the key corresponding to the option of your choice:");
    EXPECT_NE(r.out.find("Press Ctrl-A for \1."), std::string::npos) << "the byte itself, untranslated";
}

TEST_F(Editor, CtrlACodesAreStoredShownAndWrittenAsTyped) {
    EditorRun r = run_editor(cfg, "KA\1r\1h\rQQ\r");
    EXPECT_STREQ(c_sen, "\1r\1h");
    // K, A, the four characters and Enter are keys 0 to 6, so request 7 finds the colour menu
    // drawn again.
    EXPECT_EQ(r.screen_at(7).row(6), item_row('A', kColours[0].label, "\1r\1h", 35));
    EXPECT_EQ(lines_of(read_bytes(cfg))[4], "c_sen \1r\1h");
    EXPECT_EQ(read_bytes(cfg), default_file_with(5, "c_sen \1r\1h"));
}

TEST_F(Editor, EachColourLetterEditsItsOwnSetting) {
    for (const ColourCase& c : kColours) {
        ScratchDir d;
        std::string path = d / "PELVANE.CFG";
        // Adding 32 turns the menu letter into its lower-case form, so each setting gets a value
        // of its own: "\1a\1h" for A, "\1b\1h" for B. A letter that edited the wrong setting would
        // show.
        std::string value = std::string("\1") + static_cast<char>(c.key + 32) + "\1h";
        run_editor(path, std::string("K") + c.key + value + "\rQQ\r");
        EXPECT_EQ(std::string(c.setting), value) << c.key;
        EXPECT_EQ(read_bytes(path), default_file_with(c.line, std::string(c.keyword) + " " + value)) << c.key;
    }
}

TEST_F(Editor, ColourQuitGoesBackToTheMainMenuDrawnAnew) {
    EditorRun r = run_editor(cfg, "kqQN");
    Screen s = r.screen_at(2);
    EXPECT_EQ(s.row(3), item_row('A', "SysOp Name", "No Name"));
    EXPECT_EQ(s.row(14), "Press the key corresponding to the option of your choice:");
}

// ---------------------------------------------------------------- the file

TEST_F(Editor, HandWrittenFileIsReadByPositionAndRewrittenInOrder) {
    write_bytes(cfg,
                "qwk_add MyName\r\n"
                "\r\n"
                "   fido_add My Board\r\n"
                "c_empt\tgate@host.example\r\n"
                "Anything TZ=EST5EDT\r\n"
                "\t \r\n"
                "one \1r\n"
                "two   \1g\1h  \n"
                "three \1b\r\n"
                "four \1c\r\n"
                "five \1w\r\n"
                "six \1m\r\n"
                "seven \1y\r\n"
                "eight \1k\r\n"
                "nine \1n\r\n"
                "TimeZone my.domain\r\n"
                "SysopName 2:3/4\r\n"
                "x MYQWK\r\n"
                "  realnames TRUE\r\n"
                "DISABLELOGGING\r\n"
                "LocalMode\r\n"
                "; trailing comment\r\n");
    EditorRun r = run_editor(cfg, "Q\r");
    EXPECT_STREQ(kit_control.sysop_name, "MyName");
    EXPECT_STREQ(kit_control.system_name, "My Board");
    EXPECT_STREQ(internet, "gate@host.example");
    EXPECT_STREQ(timezones, "TZ=EST5EDT");
    EXPECT_STREQ(c_sen, "\1r");
    EXPECT_STREQ(c_ndt, "\1g\1h  ") << "the value keeps its trailing blanks";
    EXPECT_STREQ(c_empt, "\1n");
    EXPECT_STREQ(int_add, "my.domain");
    EXPECT_STREQ(fido_add, "2:3/4");
    EXPECT_STREQ(qwk_add, "MYQWK");
    EXPECT_EQ(realnames, 'Y');
    EXPECT_EQ(r.screen_at(0).row(7), item_row('F', "Use Logging", "No"));
    EXPECT_EQ(read_bytes(cfg),
              "SysopName MyName\r\n"
              "SystemName My Board\r\n"
              "InternetOption gate@host.example\r\n"
              "TimeZone TZ=EST5EDT\r\n"
              "c_sen \1r\r\n"
              "c_ndt \1g\1h  \r\n"
              "c_bord \1b\r\n"
              "c_head \1c\r\n"
              "c_num \1w\r\n"
              "c_adds \1m\r\n"
              "c_input \1y\r\n"
              "c_info \1k\r\n"
              "c_empt \1n\r\n"
              "int_add my.domain\r\n"
              "fido_add 2:3/4\r\n"
              "qwk_add MYQWK\r\n"
              "RealNames TRUE\r\n"
              "DisableLogging\r\n");
}

TEST_F(Editor, LinesSeventeenAndEighteenAreComparedWhole) {
    const struct {
        const char* line17;
        const char* line18;
        const char* real_names;
        const char* logging;
    } cases[] = {
        {"RealNames TRUE", ";DisableLogging", "Yes", "Yes"},
        {"realnames true", "disablelogging", "Yes", "No"},
        {"REALNAMES tRuE", "DisableLogging", "Yes", "No"},
        {"RealNames TRUE ", "DisableLogging ", "No", "Yes"},
        {"RealNames  TRUE", "DisableLogging;", "No", "Yes"},
        {"RealNames Yes", "LocalMode", "No", "Yes"},
        {"RealNames FALSE", "", "No", "Yes"},  // an 18th line that is missing
    };
    for (const auto& c : cases) {
        std::string file = default_file_with(17, c.line17);
        // Cuts off the last line and puts line18 there. An empty one adds nothing, not even CR LF,
        // so the file has 17 lines.
        file = file.substr(0, file.rfind(";DisableLogging")) + c.line18 + (c.line18[0] ? "\r\n" : "");
        write_bytes(cfg, file);
        EditorRun r = run_editor(cfg, "");
        EXPECT_EQ(r.screen_at(0).row(11), item_row('J', "System Uses Real Names", c.real_names)) << c.line17;
        EXPECT_EQ(r.screen_at(0).row(7), item_row('F', "Use Logging", c.logging)) << c.line18;
    }
}

TEST_F(Editor, MarkupInAValueActsOnScreenAndIsStoredUnchanged) {
    write_bytes(cfg, default_file_with(3, "InternetOption gate@host.example") );
    std::string file = read_bytes(cfg);
    file.replace(file.find("int_add NONE"), 12, "int_add a`bright red`b");
    write_bytes(cfg, file);
    EditorRun r = run_editor(cfg, "Q\r");
    Screen s = r.screen_at(0);
    // The screen loses both the @ and the h after it, which markup takes as an attribute.
    EXPECT_EQ(s.row(5), item_row('D', "Internet Mail Option", "gateost.example"));
    // The value starts at column 39 and "gate" takes four, so column 43 holds the o, drawn with
    // attribute 'h', 0x68.
    EXPECT_EQ(s.attr(5, 39 + 4), 'h') << "the byte after @ is the attribute";
    EXPECT_EQ(s.row(8), item_row('G', "Internet Address", "ab"));
    EXPECT_EQ(s.attr(8, 40), 0x0C);
    EXPECT_STREQ(internet, "gate@host.example");
    EXPECT_STREQ(int_add, "a`bright red`b");
    EXPECT_EQ(read_bytes(cfg), file);
}

TEST_F(Editor, AnsweringNoLeavesTheFileByteIdentical) {
    const std::string original = "SysopName Old\n; hand-written, LF only\n\nLocalMode\r\nqwk_add X";
    for (const char* answer : {"n", "N"}) {
        write_bytes(cfg, original);
        run_editor(cfg, std::string("AChanged\rFJKAx\rQD\rQ") + answer);
        EXPECT_EQ(read_bytes(cfg), original) << answer;
        EXPECT_STREQ(kit_control.sysop_name, "Changed");
    }
}

TEST_F(Editor, FileWrittenByTheEditorIsReadByTheDoorIntoTheSameSettings) {
    run_editor(cfg,
               "ADana Sysop\rBThe Test Board\rDSUUCP\rETZ=PST8PDT\rGbbs.example\rH1:2/3\rITESTBBS\rFJ"
               "KA\1r\rB\1y\1h\rC\1b\rD\1c\rE\1w\rF\1m\rG\1g\1h\rH\1n\rI\1k\1h\rQQ\r");
    struct Setting {
        const char* name;
        const char* value;
    };
    const Setting expected[] = {
        {"internet", "SUUCP"},   {"timezones", "TZ=PST8PDT"}, {"c_sen", "\1r"},     {"c_ndt", "\1y\1h"},
        {"c_bord", "\1b"},       {"c_head", "\1c"},           {"c_num", "\1w"},     {"c_adds", "\1m"},
        {"c_input", "\1g\1h"},   {"c_info", "\1n"},           {"c_empt", "\1k\1h"}, {"int_add", "bbs.example"},
        {"fido_add", "1:2/3"},   {"qwk_add", "TESTBBS"},
    };
    const char* fields[] = {internet, timezones, c_sen,   c_ndt,  c_bord,  c_head,   c_num,
                            c_adds,   c_input,   c_info,  c_empt, int_add, fido_add, qwk_add};

    kit_control_reset();
    kit_state = KitState{};
    pelvane_settings_defaults();
    kit_control.kit_config_filename = configfile;
    kit_control.kit_config_function = MyConfig;
    option_config();
    for (size_t i = 0; i < sizeof fields / sizeof fields[0]; i++)
        EXPECT_STREQ(fields[i], expected[i].value) << expected[i].name;
    EXPECT_EQ(realnames, 'Y');
    EXPECT_STREQ(kit_control.sysop_name, "Dana Sysop");
    EXPECT_STREQ(kit_control.system_name, "The Test Board");
    EXPECT_TRUE(kit_control.kit_nolog);
    EXPECT_EQ(kit_control.kit_error, 0);
}

// ---------------------------------------------------------------- failures

TEST_F(Editor, UnwritableLocationGivesAMessageAndWritesNothing) {
    // A plain file used as a folder: nothing can be opened below it, whatever rights the tests run
    // with.
    write_bytes(dir / "notafolder", "x");
    std::string path = dir / "notafolder/PELVANE.CFG";
    EditorRun r = run_editor(path, "Q\r ");
    Screen s = r.screen();
    EXPECT_EQ(s.row(1), "The configuration file could not be written:");
    EXPECT_EQ(s.row(2), "  " + path);
    EXPECT_EQ(s.row(4), "Nothing was saved; the file on disk is as it was before.");
    EXPECT_EQ(r.keys_left, 0u) << "the message waits for a key";
    EXPECT_EQ(read_bytes(dir / "notafolder"), "x");
}

// Fault injection: the folder refuses new files, or the replacement fails.
int refuse_create(const char* path, int flags, mode_t mode) {
    // Opens without O_CREAT go through to the real call, so the editor can still read its file.
    if (flags & O_CREAT) {
        errno = EACCES;
        return -1;
    }
    return host_sys_real.open(path, flags, mode);
}
int refuse_rename(const char*, const char*) {
    errno = EACCES;
    return -1;
}
ssize_t disk_full(int fd, const void* buf, size_t n) {
    (void)fd, (void)buf, (void)n;
    errno = ENOSPC;
    return -1;
}

TEST_F(Editor, FailedSaveKeepsTheOldFileWhole) {
    // Differs from both the default name and the typed "Changed", so either one written to the
    // file would be noticed.
    const std::string original = default_file_with(1, "SysopName Keep Me");
    const struct {
        const char* what;
        void (*inject)(HostSys&);
    } cases[] = {
        {"cannot create", [](HostSys& s) { s.open = refuse_create; }},
        {"cannot replace", [](HostSys& s) { s.rename = refuse_rename; }},
        {"disk full", [](HostSys& s) { s.write = disk_full; }},
    };
    for (const auto& c : cases) {
        write_bytes(cfg, original);
        // run with the fault in place for the whole run: reading uses no
        // creating open, no rename and no write
        HostSys saved = host_sys;
        c.inject(host_sys);
        EditorRun r = run_editor(cfg, "AChanged\rQ\r ");
        // Put back before the checks read the folder and before the next case writes its own file.
        host_sys = saved;
        EXPECT_EQ(r.screen().row(1), "The configuration file could not be written:") << c.what;
        EXPECT_EQ(read_bytes(cfg), original) << c.what;
        EXPECT_EQ(tree(dir.path()), std::vector<std::string>{"PELVANE.CFG"}) << c.what << ": no temporary left";
    }
}

// ---------------------------------------------------------------- end of input

TEST_F(Editor, EndOfInputLeavesWithoutSavingWherever) {
    // The scripts stop at the main menu, in a text entry, in the colour menu, in a colour entry,
    // at the save question and after the toggles.
    for (const char* keys : {"", "A", "Dabc", "K", "KA\1r", "Q", "FJ"}) {
        ScratchDir d;
        EditorRun r = run_editor(d / "PELVANE.CFG", keys);
        EXPECT_FALSE(exists(d / "PELVANE.CFG")) << keys;
        EXPECT_LE(r.asked.size(), strlen(keys) + 1) << keys << ": asks once more, then stops";
    }
    // No Enter follows abc, so the default stays.
    EditorRun r = run_editor(cfg, "Dabc");
    EXPECT_STREQ(internet, "None") << "an unfinished entry is not stored";
}

}  // namespace
