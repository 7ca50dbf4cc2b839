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

TEST(Mkbbs, NamesTheConfigurationOnlyWhenItWroteOne) {
    ScratchDir scratch;
    RunResult r = run_tool("mkbbs", {scratch / "plain"});
    ASSERT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_EQ(r.out.find("config"), std::string::npos) << r.out;
    EXPECT_FALSE(exists(scratch / "plain/xtrn/pelvane/pelvane.cfg"));
    EXPECT_NE(r.out.find("door      " + scratch / "plain/xtrn/pelvane/pelvane\n"), std::string::npos) << r.out;

    write_bytes(scratch / "mine.cfg", "TimeZone TZ=UTC0\r\n");
    r = run_tool("mkbbs", {scratch / "set", "--config", scratch / "mine.cfg"});
    ASSERT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_NE(r.out.find("config    " + scratch / "set/xtrn/pelvane/pelvane.cfg\n"), std::string::npos) << r.out;
    EXPECT_EQ(read_bytes(scratch / "set/xtrn/pelvane/pelvane.cfg"), "TimeZone TZ=UTC0\r\n");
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
