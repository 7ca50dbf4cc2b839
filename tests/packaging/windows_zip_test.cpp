// The Windows .zip: what it holds, and its programs running a visit under
// Wine.  Without the Windows build there is no .zip: the tests are then
// skipped with the reason, and fail when PELV_REQUIRE_WINE=1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "pelvane/version.h"
#include "tests/packaging/package_fixture.h"
#include "tests/support/scratch_files.h"

namespace {

bool wine_required() {
    const char* v = std::getenv("PELV_REQUIRE_WINE");
    return v && std::strcmp(v, "1") == 0;
}

std::string zip_folder() { return std::string("pelvane-") + PELV_VERSION + "-windows-x64"; }

// The zip's path, or "" with the reason.
std::string zip_or_reason(std::string* why) {
    std::string path = dist_path(zip_folder() + ".zip");
    if (exists(path)) return path;
    *why = path + " is missing: scripts/package.sh makes it when the Windows build (scripts/build-windows.sh) is there";
    return "";
}

#define ZIP_OR_SKIP(var)                           \
    std::string var;                               \
    {                                              \
        std::string why_;                          \
        var = zip_or_reason(&why_);                \
        if (var.empty()) {                         \
            if (wine_required()) FAIL() << why_;   \
            GTEST_SKIP() << why_;                  \
        }                                          \
    }

std::string unzip(const std::string& zip, const std::string& into) {
    RunSpec how;
    how.args = {"-E", "tar", "xf", zip};
    how.cwd = into;
    RunResult r = run_program(PELV_CMAKE, how);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.caller;
    return into + "/" + zip_folder();
}

// The 18 lines the configuration editor writes when it finds no file.
const char kEditorDefaults[] =
    "SysopName No Name\r\nSystemName Unknown Board\r\nInternetOption None\r\nTimeZone TZ=CST6EDT\r\n"
    "c_sen \1g\r\nc_ndt \1g\1h\r\nc_bord \1b\1h\r\nc_head \1c\1h\r\nc_num \1w\1h\r\nc_adds \1m\1h\r\n"
    "c_input \1y\1h\r\nc_info \1c\r\nc_empt \1k\1h\r\nint_add NONE\r\nfido_add NONE\r\nqwk_add NONE\r\n"
    "RealNames FALSE\r\n;DisableLogging\r\n";

TEST(WindowsZip, HoldsTheProgramsTheGuideAndASampleConfiguration) {
    ZIP_OR_SKIP(zip);
    ScratchDir scratch;
    std::string top = unzip(zip, scratch.path());
    for (const char* name : {"PELVANE.EXE", "PELVCNV.EXE", "PELVADM.EXE"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read_bytes(top + "/" + name).substr(0, 2), "MZ");
    }
    EXPECT_EQ(read_bytes(top + "/PELVANE.CFG"), kEditorDefaults);
    // Nothing of the BBS stand-in or the tests.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(top)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"PELVANE.EXE", "PELVCNV.EXE", "PELVADM.EXE", "PELVANE.CFG", "sysop-guide.md",
                                            "converter.md", "img"}));
}

// Debian's 64-bit loader when it is there (the wine script would first
// look for the 32-bit one and say so on standard error).
std::string wine_loader() {
    for (const char* p : {"/usr/lib/wine/wine64", "/usr/bin/wine64", "/usr/bin/wine"})
        if (exists(p)) return p;
    return "/usr/bin/wine";
}

// Wine as scripts/wine-lib.sh sets it up (the test command starts the
// tests inside it); these fill in what is not set.
void wine_environment(RunSpec& how) {
    const char* defaults[][2] = {{"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
    for (const auto& d : defaults)
        if (!std::getenv(d[0])) how.env[d[0]] = std::string(d[1]);
}

TEST(WindowsZip, ProgramsRunAVisitUnderWine) {
    ZIP_OR_SKIP(zip);
    const std::string wine = wine_loader();
    const std::string baja = std::string(PELV_SOURCE_DIR) + "/build-win/bin/baja.exe";
    for (const std::string& need : {wine, baja}) {
        if (exists(need)) continue;
        if (wine_required()) FAIL() << need << " is missing";
        GTEST_SKIP() << need << " is missing";
    }
    ScratchDir scratch;
    std::string top = unzip(zip, scratch.path());
    bbsfix::TreeOptions o = built_tree_options();
    o.with_door = false;
    o.with_baja = false;
    o.door_name = "PELVANE.EXE";
    bbsfix::BbsTree tree(o);
    std::filesystem::copy_file(top + "/PELVANE.EXE", tree.door_path());
    std::filesystem::copy_file(top + "/PELVANE.CFG", tree.config_path());
    std::filesystem::copy_file(baja, tree.exec_dir() + "BAJA.EXE");
    tree.write_door_file("PV1.ADD", "Test Caller\r\nalpha@one.example\r\nfirst\r\n");

    // The first program of a freshly started wineserver starts the prefix's
    // services, which keep that program's standard handles open for as long
    // as they run: started here with nothing of the runner's pipes, so that
    // the programs below end their output when they end.
    RunSpec boot;
    boot.args = {"-c", "exec \"$0\" wineboot </dev/null >/dev/null 2>&1", wine};
    wine_environment(boot);
    boot.timeout_ms = 60000;
    ASSERT_FALSE(run_program("/bin/sh", boot).timed_out);

    // The converter starts and tells its usage.
    RunSpec cnv;
    cnv.program = wine;
    cnv.args = {top + "/PELVCNV.EXE"};
    wine_environment(cnv);
    cnv.timeout_ms = 60000;
    RunResult c = run_program(wine, cnv);
    EXPECT_FALSE(c.timed_out);
    EXPECT_NE(c.out.find("The required line parameters are:"), std::string::npos) << c.out;

    RunSpec how;
    how.program = wine;
    how.args = {tree.door_path(), "EMAIL"};
    wine_environment(how);
    how.keys = kVisitKeys;
    how.timeout_ms = 60000;
    RunResult r = run_door(tree, how);
    ASSERT_FALSE(r.timed_out) << "caller: " << r.caller << "\nout: " << r.out;
    EXPECT_EQ(r.exit_code, 0) << r.caller << r.out;
    EXPECT_NE(r.caller.find(PELV_PROGRAM_NAME), std::string::npos) << r.caller;
    EXPECT_EQ(read_left(tree.exec_dir(), "pelv1.src"),
              "setstr \"alpha@one.example\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n");
    EXPECT_TRUE(left_exists(tree.exec_dir(), "pelv1.bin"));
}

}  // namespace
