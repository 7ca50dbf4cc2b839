// The kit's start-up and exit processing, the door's start-up routine and
// the configuration path, in process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/bounded.h"
#include "doorkit/kit.h"
#include "pelvane/pelvane.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/scratch_files.h"

namespace {

// Drives the kit's start-up and exit code inside the test process, with a console and a terminal
// that only record. The fixture resets the kit's global state before and after each test, and the
// hooks leave their findings in file-level variables. An exit arrives as an exception that
// exit_code_of turns into a code, so a test can go on and look at what the exit left behind. The
// last test needs no fixture and checks only how a configuration path is formed.
std::string console;
void capture(const char* bytes, int n) { console.append(bytes, static_cast<size_t>(n)); }
int no_key() { return -1; }

int before_exit_calls = 0;
// SetUp does not clear this, so it means something only once before_exit_calls is above zero.
std::string cwd_at_before_exit;
void before_exit() {
    before_exit_calls++;
    cwd_at_before_exit = std::filesystem::current_path().string();
}

int reader_calls = 0;
bool initialised_inside_reader = true;
void fake_reader() {
    reader_calls++;
    kit_state.reader_guard = true;
    kit_init();   // a keyword handler's call: returns at once
    initialised_inside_reader = kit_state.initialised;
    kit_state.reader_guard = false;
    kit_state.from_reader = true;
    kit_init();
    kit_state.from_reader = false;
}

}  // namespace

class Kit : public ::testing::Test {
protected:
    FakeTerminal term;
    void SetUp() override {
        kit_reset();
        kit_console_reset();
        kit_console = KitConsole{capture, no_key};
        console.clear();
        before_exit_calls = 0;
        reader_calls = 0;
        initialised_inside_reader = true;
    }
    void TearDown() override {
        kit_reset();
        kit_console_reset();
    }
};

TEST_F(Kit, LocalStartWithoutReader) {
    kit_control.kit_force_local = true;
    kit_control.baud = 19200;
    kit_init();
    EXPECT_TRUE(kit_state.initialised);
    EXPECT_EQ(kit_control.baud, 0u);
    EXPECT_TRUE(kit_control.user_ansi);
    // Door mode: the local screen shows nothing.
    kit_clr_scr();
    EXPECT_EQ(console, "");
}

TEST_F(Kit, ReaderRunsFirstAndCallsBackForTheRealStart) {
    kit_control.kit_config_file = fake_reader;
    kit_init();
    EXPECT_EQ(reader_calls, 1);
    EXPECT_FALSE(initialised_inside_reader);
    EXPECT_TRUE(kit_state.initialised);
    kit_init();
    EXPECT_EQ(reader_calls, 1);
}

TEST_F(Kit, GuardMakesInitReturnAtOnce) {
    kit_state.reader_guard = true;
    kit_init();
    EXPECT_FALSE(kit_state.initialised);
}

TEST_F(Kit, StatusLineChangesStopOnceDisabled) {
    kit_set_statusline(5);
    EXPECT_EQ(kit_control.kit_status_line, 5);
    kit_control.kit_status_on = false;
    kit_set_statusline(0);
    EXPECT_EQ(kit_control.kit_status_line, 5);
}

TEST_F(Kit, ExitProcessingRunsOnceWithTheHookFirst) {
    ScratchDir start, door;
    InDir in(start.path());
    std::string start_dir = std::filesystem::current_path().string();
    kit_control.kit_before_exit = before_exit;
    kit_init();
    // As DoorDir leaves it: moved, with the old directory saved.
    copy_field(kit_state.saved_dir, start_dir.c_str());
    kit_state.restore_dir = true;
    std::filesystem::current_path(door.path());
    std::string door_dir = std::filesystem::current_path().string();

    EXPECT_EQ(exit_code_of([] { kit_exit(3, false); }), 3);
    EXPECT_EQ(before_exit_calls, 1);
    EXPECT_EQ(cwd_at_before_exit, door_dir);
    EXPECT_EQ(std::filesystem::current_path().string(), start_dir);
    // The program's own exit path runs the handlers again: nothing twice.
    host_run_exit_handlers();
    EXPECT_EQ(before_exit_calls, 1);
}

TEST_F(Kit, NormalEndRunsTheExitProcessing) {
    kit_control.kit_before_exit = before_exit;
    kit_init();
    host_run_exit_handlers();
    EXPECT_EQ(before_exit_calls, 1);
}

TEST_F(Kit, NothingRunsAtExitBeforeStart) {
    kit_control.kit_before_exit = before_exit;
    EXPECT_EQ(exit_code_of([] { kit_exit(0, false); }), 0);
    host_run_exit_handlers();
    EXPECT_EQ(before_exit_calls, 0);
}

TEST_F(Kit, ConfigurationModeConsoleIsClearedAndPutRight) {
    kit_console_open();
    kit_init();
    console.clear();
    kit_clr_scr();
    EXPECT_EQ(console, "\033[2J\033[H");
    console.clear();
    EXPECT_EQ(exit_code_of([] { kit_exit(0, false); }), 0);
    EXPECT_EQ(console, "\033[0m\033[2J\033[H");
}

TEST_F(Kit, InitPelvaneReadsTheConfigurationAndPreparesTheScreen) {
    ScratchDir dir, books;
    InDir in(dir.path());
    std::string start_dir = std::filesystem::current_path().string();
    std::string cfg = dir / "pelvane.cfg";
    write_bytes(cfg, "int_add example.org\r\nc_sen \1r\r\nDoorDir " + books.path() + "\r\n");
    copy_field(configfile, cfg.c_str());
    kit_control.kit_config_filename = configfile;
    kit_control.kit_force_local = true;

    InitPelvane();
    EXPECT_STREQ(int_add, "example.org");
    EXPECT_STREQ(c_sen, "\1r");
    EXPECT_STREQ(fido_add, "Not_Available");   // defaults set before the file
    EXPECT_STREQ(c_ndt, "\1g\1h");
    EXPECT_EQ(kit_control.kit_config_function, &MyConfig);
    EXPECT_EQ(kit_control.kit_before_exit, &BeforeExitFunction);
    EXPECT_EQ(kit_control.kit_status_line, 8);
    EXPECT_FALSE(kit_control.kit_status_on);
    EXPECT_EQ(kit_control.baud, 0u);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(books.path()));
    EXPECT_EQ(console, "");   // door mode: no local screen

    EXPECT_EQ(exit_code_of([] { kit_exit(0, false); }), 0);
    EXPECT_EQ(std::filesystem::current_path().string(), start_dir);
}

TEST(ConfigFile, FormedFromTheProgramsPath) {
    struct Case {
        std::string own;
        std::string config;
    };
    // With 150 letters the full path would be 1 + 150 + 12 = 163 characters.
    const std::string deep(150, 'd');
    // An .exe ending, in capitals or small letters, is replaced by .CFG in capitals. Other names,
    // including .ex and a file called just .exe, are kept whole and get .cfg added, and a dot in a
    // directory name does not count.
    const Case cases[] = {
        {"/bbs/xtrn/pelvane/pelvane", "/bbs/xtrn/pelvane/pelvane.cfg"},
        {"C:/BBS/XTRN/PELVANE.EXE", "C:/BBS/XTRN/PELVANE.CFG"},
        {"/doors/pelvane.exe", "/doors/pelvane.CFG"},
        {"/doors/pelvane.ex", "/doors/pelvane.ex.cfg"},
        {"/doors/pelvane.e_e", "/doors/pelvane.e_e.cfg"},
        {"/doors.new/pelvane", "/doors.new/pelvane.cfg"},
        {"/doors/.exe", "/doors/.exe.cfg"},
        {"pelvane", "pelvane.cfg"},
        // Too long to hold: the bare name, looked for in the current directory.
        {"/" + deep + "/pelvane", "pelvane.cfg"},
        {"/" + deep + "/PELVANE.EXE", "PELVANE.CFG"},
    };
    for (const Case& c : cases) {
        make_configfile(c.own.c_str());
        EXPECT_EQ(std::string(configfile), c.config) << c.own;
    }
}
