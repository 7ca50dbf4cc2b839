// The kit's own keywords: every one accepted and stored, the settings held
// back until after the kit's initialisation, and the door's directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/host.h"
#include "tests/config/config_fixture.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

// Feeds short configuration files through the kit's reader and checks what ends up in od_control,
// od_kit_state and the current directory. Constructing a ConfigFile runs the reader, so the
// results can be checked on the next line. That state is global, so the fixture resets it before
// and after each test, and tests that read several files reset it in between. DoorDir also moves
// the whole process, so the tests that use it note the starting directory first.
class KitKeywords : public ::testing::Test {
protected:
    void SetUp() override { reset_door_and_kit(); }
    void TearDown() override { reset_door_and_kit(); }
};

int weekday_now() {
    char day[4];
    // %w gives one digit, 0 for Sunday to 6 for Saturday, so subtracting '0' makes an index into a
    // table of days that starts on Sunday. The day comes from the host clock; a FakeTerminal must
    // be in place first for a fixed answer.
    host_strftime(day, sizeof day, "%w", host_time());
    return day[0] - '0';
}

TEST_F(KitKeywords, FileWithEveryKitKeywordIsAcceptedAndStored) {
    FakeTerminal term;  // a fixed clock, so today is known
    int today = weekday_now();
    const char* days[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    std::string paging;
    for (int d = 0; d < 7; d++)
        paging += std::string(days[d]) + "PagingHours " + std::to_string(d + 1) + ":05 " + std::to_string(d + 2) +
                  ".10\r\n";
    std::string file =
        "Node 3\r\n"
        "BBSDir /bbs/node3/\r\n"
        "LogFileName PELV.LOG\r\n"
        "DisableLogging\r\n" +
        paging +
        "MaximumDoorTime 45\r\n"
        "SysopName Dana Sysop\r\n"
        "SystemName The Test Board\r\n"
        "SwappingDisable\r\n"
        "SwappingDir /tmp/swap\r\n"
        "SwappingNoEMS\r\n"
        "LockedBPS 115200\r\n"
        "SerialPort 2\r\n"
        "CustomFileName DOOR.SYS\r\n"
        "CustomFileLine UserName\r\n"
        "CustomFileLine minutesleft\r\n"
        "CustomFileLine NoSuchType\r\n"
        "CustomFileLine RIP\r\n"
        "InactivityTimeout 300\r\n"
        "PageDuration 12\r\n"
        "ChatUserColour bright green\r\n"
        "ChatSysopColour yellow blue\r\n"
        "FileListTitleColour bright white\r\n"
        "FileListNameColour cyan\r\n"
        "FileListSizeColour magenta\r\n"
        "FileListDescriptionColour red\r\n"
        "FileListOfflineColour flashing grey\r\n"
        "Personality Standard\r\n"
        "NoFossil\r\n"
        "PortAddress 3F8\r\n"
        "PortIRQ 4\r\n"
        "ReceiveBuffer 2048\r\n"
        "TransmitBuffer 1024\r\n"
        "PagePromptColour brown\r\n"
        "LocalMode\r\n"
        "PopupMenuTitleColour bright cyan blue\r\n"
        "PopupMenuBorderColour blue\r\n"
        "PopupMenuTextColour black white\r\n"
        "PopupMenuKeyColour bright red\r\n"
        "PopupMenuHighlightColour white red\r\n"
        "PopupMenuHighKeyColour bright yellow red\r\n"
        "NoFIFO\r\n"
        "FIFOTriggerSize 8\r\n";
    ScratchDir door;
    InDir keep(fs::current_path().string());
    file += "DoorDir " + door.path() + "/\r\n";

    ConfigFile f(file, record_handler);
    EXPECT_EQ(handed.size(), 50u) << "every keyword line goes to the handler too";
    EXPECT_EQ(kit_control.kit_error, 0);
    EXPECT_EQ(kit_control.kit_node, 3);
    EXPECT_STREQ(kit_control.info_path, "/bbs/node3/");
    EXPECT_STREQ(kit_control.kit_logfile_name, "PELV.LOG");
    EXPECT_EQ(kit_control.kit_pagestartmin, static_cast<unsigned>((today + 1) * 60 + 5)) << "today's line only";
    EXPECT_EQ(kit_control.kit_pageendmin, static_cast<unsigned>((today + 2) * 60 + 10));
    EXPECT_EQ(kit_control.kit_maxtime, 45u);
    EXPECT_STREQ(kit_control.sysop_name, "Dana Sysop");
    EXPECT_STREQ(kit_control.system_name, "The Test Board");
    EXPECT_TRUE(kit_control.kit_noswap);
    EXPECT_STREQ(kit_control.kit_swapping_path, "/tmp/swap");
    EXPECT_TRUE(kit_control.kit_swapping_noems);
    EXPECT_EQ(kit_control.kit_locked_bps, 115200ul);
    EXPECT_EQ(kit_control.kit_serial_port, 2);
    EXPECT_STREQ(kit_control.kit_custom_file, "DOOR.SYS") << "local mode came later in the file";
    ASSERT_EQ(kit_control.kit_custom_line_count, 4);
    EXPECT_EQ(kit_control.kit_custom_line[0], KIT_CL_USERNAME);
    EXPECT_EQ(kit_control.kit_custom_line[1], KIT_CL_MINUTESLEFT);
    EXPECT_EQ(kit_control.kit_custom_line[2], KIT_CL_IGNORE) << "an unknown type keeps its line's place";
    EXPECT_EQ(kit_control.kit_custom_line[3], KIT_CL_RIP);
    EXPECT_EQ(kit_control.kit_inactivity, 300u);
    EXPECT_EQ(kit_control.kit_page_len, 12);
    EXPECT_EQ(kit_control.kit_chat_user_colour, 0x0A);
    EXPECT_EQ(kit_control.kit_chat_sysop_colour, 0x16);
    EXPECT_EQ(kit_control.kit_list_title_col, 0x0F);
    EXPECT_EQ(kit_control.kit_list_name_col, 0x03);
    EXPECT_EQ(kit_control.kit_list_size_col, 0x05);
    EXPECT_EQ(kit_control.kit_list_comment_col, 0x04);
    EXPECT_EQ(kit_control.kit_list_offline_col, 0x87);
    EXPECT_STREQ(kit_control.kit_personality, "Standard");
    EXPECT_TRUE(kit_control.kit_no_fossil);
    EXPECT_EQ(kit_control.kit_port_address, 0x3F8);
    EXPECT_EQ(kit_control.kit_irq, 4);
    EXPECT_EQ(kit_control.kit_receive_buffer, 2048u);
    EXPECT_EQ(kit_control.kit_transmit_buffer, 1024u);
    EXPECT_EQ(kit_control.kit_page_prompt_colour, 0x06);
    EXPECT_TRUE(kit_control.kit_force_local);
    EXPECT_EQ(kit_control.kit_menu_title_col, 0x1B);
    EXPECT_EQ(kit_control.kit_menu_border_col, 0x01);
    EXPECT_EQ(kit_control.kit_menu_text_col, 0x70);
    EXPECT_EQ(kit_control.kit_menu_key_col, 0x0C);
    EXPECT_EQ(kit_control.kit_menu_highlight_col, 0x47);
    EXPECT_EQ(kit_control.kit_menu_highkey_col, 0x4E);
    EXPECT_TRUE(kit_control.kit_nofifo);
    EXPECT_EQ(kit_control.kit_fifo_trigger, 8);
    EXPECT_STREQ(kit_control.kit_door_dir, door.path().c_str()) << "trailing '/' dropped";
    EXPECT_EQ(fs::current_path(), fs::canonical(door.path()));
}

TEST_F(KitKeywords, NumbersOfEightBitsAndLimitsOfTheirOwn) {
    const struct {
        const char* line;
        long (*get)();
        long expected;
    } cases[] = {
        {"SerialPort 258", [] { return long{kit_control.kit_serial_port}; }, 2},
        {"PageDuration 300", [] { return long{kit_control.kit_page_len}; }, 44},
        {"MaximumDoorTime 0", [] { return long(kit_control.kit_maxtime); }, 0},
        {"MaximumDoorTime 1441", [] { return long(kit_control.kit_maxtime); }, 0},
        {"MaximumDoorTime 1440", [] { return long(kit_control.kit_maxtime); }, 1440},
        {"InactivityTimeout 0", [] { return long(kit_control.kit_inactivity); }, 999},
        {"InactivityTimeout 40000", [] { return long(kit_control.kit_inactivity); }, 999},
        {"InactivityTimeout -20", [] { return long(kit_control.kit_inactivity); }, 20},
        {"InactivityTimeout 32767", [] { return long(kit_control.kit_inactivity); }, 32767},
        {"PortAddress F8", [] { return long{kit_control.kit_port_address}; }, 8},
    };
    for (const auto& c : cases) {
        reset_door_and_kit();
        kit_control.kit_inactivity = 999;  // the kit's own default
        ConfigFile f(std::string(c.line) + "\r\n");
        EXPECT_EQ(c.get(), c.expected) << c.line;
    }
}

TEST_F(KitKeywords, NodeFromTaskVariableWins) {
    const char* saved = host_getenv("TASK");
    std::string keep = saved ? saved : "";
    set_test_env("TASK", "7");
    { ConfigFile f("Node 3\r\n"); }
    EXPECT_EQ(kit_control.kit_node, 7);
    set_test_env("TASK", nullptr);
    reset_door_and_kit();
    { ConfigFile f("Node 3\r\n"); }
    EXPECT_EQ(kit_control.kit_node, 3);
    if (saved) set_test_env("TASK", keep.c_str());
}

TEST_F(KitKeywords, CustomFileNameIgnoredInLocalMode) {
    kit_control.kit_force_local = true;
    ConfigFile f("CustomFileName DOOR.SYS\r\n");
    EXPECT_STREQ(kit_control.kit_custom_file, "");
}

// The handler sees the kit as it was before its initialisation: the names,
// page length, time-out, paging window and directory come only afterwards.
std::string seen_sysop;
unsigned seen_inactivity = 0;
fs::path seen_cwd;
void peek_handler(char* keyword, char*) {
    if (std::string(keyword) != "LAST") return;
    seen_sysop = kit_control.sysop_name;
    seen_inactivity = kit_control.kit_inactivity;
    seen_cwd = fs::current_path();
}

TEST_F(KitKeywords, HeldBackSettingsArriveAfterTheFileIsRead) {
    ScratchDir door;
    InDir keep(fs::current_path().string());
    fs::path before = fs::current_path();
    ConfigFile f("SysopName Dana\r\nInactivityTimeout 77\r\nDoorDir " + door.path() + "\r\nLast line\r\n",
                 peek_handler);
    EXPECT_EQ(seen_sysop, "");
    EXPECT_EQ(seen_inactivity, 0u);
    EXPECT_EQ(seen_cwd, before);
    EXPECT_STREQ(kit_control.sysop_name, "Dana");
    EXPECT_EQ(kit_control.kit_inactivity, 77u);
    EXPECT_EQ(fs::current_path(), fs::canonical(door.path()));
    EXPECT_TRUE(kit_state.restore_dir);
    EXPECT_EQ(fs::path(kit_state.saved_dir), before);
    EXPECT_FALSE(kit_state.reader_guard);
    EXPECT_FALSE(kit_state.from_reader);
}

TEST_F(KitKeywords, NamesKeepThirtyNineCharacters) {
    ConfigFile f("SysopName " + std::string(50, 's') + "\r\nSystemName " + std::string(45, 'b') + "\r\n");
    EXPECT_EQ(std::string(kit_control.sysop_name), std::string(39, 's'));
    EXPECT_EQ(std::string(kit_control.system_name), std::string(39, 'b'));
}

TEST_F(KitKeywords, DoorDirValueRules) {
    ScratchDir door;
    const fs::path start = fs::current_path();
    InDir keep(start.string());
    const struct {
        std::string value;
        std::string stored;
        bool changes;
    } cases[] = {
        {door.path() + "/", door.path(), true},
        {door.path(), door.path(), true},
        {"/", "/", true},
        {"Q:/", "Q:/", false},   // a drive root keeps its separator
        {door / "missing", door / "missing", false},
        {"/" + std::string(200, 'd'), "", false},  // too long to hold: ignored
    };
    for (const auto& c : cases) {
        reset_door_and_kit();
        fs::current_path(start);
        fs::path before = fs::current_path();
        ConfigFile f("DoorDir " + c.value + "\r\n");
        EXPECT_EQ(kit_control.kit_door_dir, c.stored) << c.value;
        EXPECT_EQ(kit_state.restore_dir, c.changes) << c.value;
        if (c.changes)
            EXPECT_EQ(fs::current_path(), fs::canonical(c.stored)) << c.value;
        else
            EXPECT_EQ(fs::current_path(), before) << c.value;
    }
}

}  // namespace

namespace {

TEST_F(KitKeywords, DoorDirIsRestoredWhenTheKitEndsTheProgram) {
    ScratchDir door;
    const fs::path start = fs::current_path();
    InDir keep(start.string());
    {
        ConfigFile f("DoorDir " + door.path() + "\r\n");
        ASSERT_EQ(fs::current_path(), fs::canonical(door.path()));
        FakeTerminal term;
        EXPECT_EQ(exit_code_of([] { kit_exit(3, false); }), 3);
    }
    EXPECT_EQ(fs::current_path(), start);
    EXPECT_FALSE(kit_state.restore_dir);
}

}  // namespace
