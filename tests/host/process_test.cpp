// Running programs without a shell.
#include <gtest/gtest.h>

#include <climits>
#include <sys/wait.h>

#include "tests/host/host_fixture.h"

using hosttest::ScratchDir;

namespace {

// Starts real programs through host_run and checks the result, the time limit, and what the
// program receives: its arguments, standard streams and descriptors. The tests find their programs
// with tool, and several finish with no_children_left, which sees every child of this process, so
// a child started elsewhere and not yet waited for would fail them too. capture redirects
// descriptors 1 and 2 of the whole test process while a program runs.
std::string tool(const char* name) {
    for (const char* dir : {"/bin/", "/usr/bin/"}) {
        std::string p = std::string(dir) + name;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return name;
}

bool no_children_left() {
    int st;
    // With WNOHANG, waitpid gives 0 for a child still running and a pid for one that had ended
    // unreaped; ECHILD is the answer when there is no child at all.
    return waitpid(-1, &st, WNOHANG) < 0 && errno == ECHILD;
}

TEST(Run, ResultIsTheExitStatus) {
    const std::string sh = tool("sh");
    const struct {
        const char* script;
        int want;
    } cases[] = {
        {"exit 0", 0},
        {"exit 7", 7},
        {"exit 255", 255},
        {"kill -KILL $$", -1},   // killed by a signal
        {"kill -TERM $$", -1},
    };
    for (const auto& c : cases) {
        const char* argv[] = {sh.c_str(), "-c", c.script, nullptr};
        // A status of 255 must stay apart from the -1 that stands for death by a signal.
        EXPECT_EQ(host_run(argv, 10), c.want) << c.script;
    }
    EXPECT_TRUE(no_children_left());
}

TEST(Run, ProgramsThatCannotStart) {
    ScratchDir d;
    d.write("notexec", "#!/bin/sh\nexit 0\n");
    // Sets the mode whatever the umask is; without an execute bit the valid script inside does not
    // help.
    chmod((d / "notexec").c_str(), 0644);
    d.mkdir("folder");
    const std::string missing = d / "BAJA.EXE";
    const std::string notexec = d / "notexec";
    const std::string folder = d / "folder";
    for (const std::string& prog : {missing, notexec, folder}) {
        const char* argv[] = {prog.c_str(), "x.src", nullptr};
        EXPECT_EQ(host_run(argv, 10), -1) << prog;
    }
    const char* empty[] = {"", nullptr};
    EXPECT_EQ(host_run(empty, 10), -1);
    // The list ends at once, so there is not even a program name to read.
    const char* none[] = {nullptr};
    EXPECT_EQ(host_run(none, 10), -1);
    EXPECT_TRUE(no_children_left());
}

TEST(Run, HangingProgramIsKilledAtTheLimit) {
    const std::string sleep = tool("sleep");
    const char* argv[] = {sleep.c_str(), "30", nullptr};
    EXPECT_EQ(host_run(argv, 1), -1);
    EXPECT_TRUE(no_children_left()) << "the killed program must be reaped";
}

TEST(Run, ArgumentsAreDataNotCommands) {
    ScratchDir d;
    d.write("src.txt", "payload");
    char cwd[PATH_MAX];
    ASSERT_EQ(host_getcwd(cwd, sizeof cwd), 0);
    // The copy runs inside the scratch directory, so if a shell did read the target name, the
    // files x, y and z would appear there and the list of names below would show them.
    ASSERT_EQ(host_chdir(d.path().c_str()), 0);
    const std::string cp = tool("cp");
    const std::string target = d / "a b; $(touch x) `touch y` | touch z";
    const char* argv[] = {cp.c_str(), "src.txt", target.c_str(), nullptr};
    EXPECT_EQ(host_run(argv, 10), 0);
    ASSERT_EQ(host_chdir(cwd), 0);
    EXPECT_EQ(d.read("a b; $(touch x) `touch y` | touch z"), "payload");
    EXPECT_EQ(d.names(), (std::set<std::string>{"src.txt", "a b; $(touch x) `touch y` | touch z"}));
}

// Runs fn with descriptors 1 and 2 sent to files; returns what each got.
template <typename Fn>
std::pair<std::string, std::string> capture(const ScratchDir& d, Fn fn) {
    // Text still buffered by the test itself would otherwise be written into the capture files
    // later.
    fflush(stdout);
    fflush(stderr);
    int saved1 = dup(1), saved2 = dup(2);
    int o = open((d / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open((d / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    close(o);
    close(e);
    fn();
    // Descriptors 1 and 2 are put back before the caller checks anything, so failure messages
    // reach the real output.
    dup2(saved1, 1);
    dup2(saved2, 2);
    close(saved1);
    close(saved2);
    return {d.read("out"), d.read("err")};
}

TEST(Run, OutputIsDiscardedErrorsKeptInputEmpty) {
    ScratchDir d;
    const std::string sh = tool("sh");
    // read fails at once on empty input, so the script reports no-input; a line left on the test's
    // own input would give got-input.
    const char* argv[] = {sh.c_str(), "-c",
                          "echo to-stdout; if read line; then echo got-input >&2; else echo no-input >&2; fi",
                          nullptr};
    int r = 99;
    auto got = capture(d, [&] { r = host_run(argv, 10); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(got.first, "");
    EXPECT_EQ(got.second, "no-input\n");
}

TEST(Run, HandlesOfTheDoorAreNotInherited) {
    ScratchDir d;
    d.write("node.dab", std::string(15, '\0'));
    int h = host_open((d / "node.dab").c_str(), HOST_RDWR, HOST_DENY_ALL);
    ASSERT_GE(h, 0);
    // No descriptor of the started program may point at the open file
    // (it would keep the file's sharing lock alive after we close it).
    const std::string sh = tool("sh");
    // $$ stays the pid of the main shell even inside the pipeline, so the listing shows what
    // host_run's child was given. A link to node.dab makes the script exit with 1.
    const char* argv[] = {sh.c_str(), "-c", "ls -l /proc/$$/fd/ | grep -q node.dab && exit 1; exit 0",
                          nullptr};
    EXPECT_EQ(host_run(argv, 10), 0);
    host_close(h);
}

}  // namespace
