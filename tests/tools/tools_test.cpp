// The BBS stand-in's tools as a person uses them from a shell: their help,
// their usage errors, what mkbbs prints, and that the programs it puts into
// a tree are copies of their own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include <string>

#include "tests/support/door_runner.h"
#include "tests/support/scratch_files.h"

namespace {

RunResult run_tool(const std::string& tool, const std::vector<std::string>& args) {
    RunSpec how;
    how.args = args;
    how.timeout_ms = 10000;
    return run_program(bin_path(tool), how);
}

TEST(ToolHelp, PrintsItsUsageOnStandardOutputAndSucceeds) {
    struct {
        const char* tool;
        const char* flag;
    } cases[] = {{"mkbbs", "--help"}, {"mkbbs", "-h"}, {"rundoor", "--help"}, {"rundoor", "-h"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.flag);
        RunResult r = run_tool(c.tool, {c.flag});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out.rfind(std::string("usage: ") + c.tool + " ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--help"), std::string::npos);
        EXPECT_EQ(r.caller, "");
    }
}

TEST(ToolHelp, MkbbsHelpAfterOtherWordsLaysOutNothing) {
    ScratchDir scratch;
    RunResult r = run_tool("mkbbs", {scratch / "bbs", "--node", "2", "--help"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.rfind("usage: mkbbs ", 0), 0u);
    EXPECT_FALSE(exists(scratch / "bbs"));
}

TEST(ToolUsage, AMissingArgumentIsAnErrorOnStandardError) {
    struct {
        const char* tool;
        std::vector<std::string> args;
    } cases[] = {{"mkbbs", {}}, {"mkbbs", {"--nodes", "3"}}, {"rundoor", {}}, {"rundoor", {"/tmp/node1/", "/tmp"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        RunResult r = run_tool(c.tool, c.args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.caller.rfind(std::string("usage: ") + c.tool + " ", 0), 0u) << r.caller;
    }
}

// mkbbs writes a sample configuration unless told to copy one or to leave
// it out, and names the file only when there is one.
TEST(Mkbbs, WritesASampleConfigurationUnlessToldOtherwise) {
    ScratchDir scratch;
    write_bytes(scratch / "mine.cfg", "TimeZone TZ=UTC0\r\n");
    struct {
        const char* tree;
        std::vector<std::string> options;
        const char* first_line;   // nullptr: no file
    } cases[] = {{"sample", {}, "SysopName The Sysop\r\n"},
                 {"copied", {"--config", scratch / "mine.cfg"}, "TimeZone TZ=UTC0\r\n"},
                 {"none", {"--no-config"}, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tree);
        std::vector<std::string> args = {scratch / c.tree};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult r = run_tool("mkbbs", args);
        ASSERT_EQ(r.exit_code, 0) << r.caller;
        std::string cfg = scratch / c.tree + "/xtrn/pelvane/pelvane.cfg";
        EXPECT_NE(r.out.find("door      " + scratch / c.tree + "/xtrn/pelvane/pelvane\n"), std::string::npos) << r.out;
        if (!c.first_line) {
            EXPECT_EQ(r.out.find("config"), std::string::npos) << r.out;
            EXPECT_FALSE(exists(cfg));
            continue;
        }
        EXPECT_NE(r.out.find("config    " + cfg + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(read_bytes(cfg).rfind(c.first_line, 0), 0u);
    }
    // The sample has the editor's 18 lines, the time zone within its 14
    // characters.
    std::string sample = read_bytes(scratch / "sample/xtrn/pelvane/pelvane.cfg");
    auto lines = bbsfix::split_lines(sample);
    ASSERT_EQ(lines.size(), 18u) << sample;
    EXPECT_EQ(lines[3].rfind("TimeZone TZ=", 0), 0u);
    EXPECT_LE(lines[3].size() - std::string("TimeZone ").size(), 14u) << lines[3];
    EXPECT_EQ(lines[17], ";DisableLogging");
}

// A first trial in a tree as mkbbs lays it out meets only the first
// visit's word about the new book: no complaint about the time zone, no
// address "Not_Available" in the help.
TEST(Mkbbs, TheFirstTrialMeetsNoConfusingMessages) {
    ScratchDir scratch;
    RunResult made = run_tool("mkbbs", {scratch / "bbs", "--name", "Sam Caller"});
    ASSERT_EQ(made.exit_code, 0) << made.caller;
    RunSpec visit;
    visit.args = {"EMAIL"};
    visit.cwd = scratch / "bbs/xtrn/pelvane";
    visit.env["SBBSNODE"] = scratch / "bbs/node1/";
    visit.keys = "\rH Q";   // the first visit's pause, the help, its pause, quit
    RunResult r = run_program(scratch / "bbs/xtrn/pelvane/pelvane", visit);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.caller.find("Creating new Address Book file for you."), std::string::npos);
    EXPECT_EQ(r.caller.find("Unable to set TZ"), std::string::npos);
    EXPECT_EQ(r.caller.find("Not_Available"), std::string::npos);
    EXPECT_NE(r.caller.find("@sample-bbs.example"), std::string::npos) << "the help shows this system's addresses";
}

// rundoor starts a program named without a directory from the door
// directory when it is there, else from PATH.
TEST(Rundoor, FindsABareNameInTheDoorDirectoryThenAlongPath) {
    ScratchDir scratch;
    std::filesystem::create_directories(scratch / "node1");
    write_bytes(scratch / "mydoor", "#!/bin/sh\necho \"door dir $SBBSNODE\" >&2\nexit 4\n");
    chmod((scratch / "mydoor").c_str(), 0755);
    struct {
        std::vector<std::string> program;
        std::string shown;
        int exit_code;
    } cases[] = {{{"mydoor"}, "door dir " + scratch / "node1/", 4},
                 {{"sh", "-c", "echo from path >&2; exit 3"}, "from path", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program[0]);
        std::vector<std::string> args = {scratch / "node1/", scratch.path()};
        args.insert(args.end(), c.program.begin(), c.program.end());
        RunResult r = run_tool("rundoor", args);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.caller;
        EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    }
}

// The tree's programs stay as they were when the build beside mkbbs
// changes, whether the linker rewrites a program in place or replaces it,
// and a newer build can be copied over them with cp.
TEST(Mkbbs, CopiesTheProgramsIntoTheTree) {
    ScratchDir scratch;
    std::string bin = scratch / "bin";
    std::filesystem::create_directories(bin);
    write_bytes(bin + "/pelvane", "#!/bin/sh\necho first door\n");
    write_bytes(bin + "/baja", "#!/bin/sh\necho first compiler\n");
    RunResult r = run_tool("mkbbs", {scratch / "bbs", "--bin", bin});
    ASSERT_EQ(r.exit_code, 0) << r.caller;
    std::string door = scratch / "bbs/xtrn/pelvane/pelvane";
    std::string baja = scratch / "bbs/exec/baja";

    struct stat st;
    for (const std::string& p : {door, baja}) {
        SCOPED_TRACE(p);
        ASSERT_EQ(lstat(p.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_TRUE(st.st_mode & S_IXUSR);
    }
    // A rebuild writing into the same files.
    write_bytes(bin + "/pelvane", "#!/bin/sh\necho second door\n");
    write_bytes(bin + "/baja", "#!/bin/sh\necho second compiler\n");
    EXPECT_EQ(read_bytes(door), "#!/bin/sh\necho first door\n");
    EXPECT_EQ(read_bytes(baja), "#!/bin/sh\necho first compiler\n");

    // The sysop updates the tree by hand.
    EXPECT_EQ(run_argv({"/bin/cp", bin + "/pelvane", door}), 0);
    EXPECT_EQ(read_bytes(door), "#!/bin/sh\necho second door\n");
}

}  // namespace
