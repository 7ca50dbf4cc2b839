// Running a program on Windows: no shell, every argument arrives as given
// (quoted by the C run-time's rules), standard input and output are NUL,
// an exception counts as failure, and at the time limit the program and
// everything it started are ended (and what it started ends with it).
#include <windows.h>

#include <cstdlib>

#include "tests/windows/win_fixture.h"

namespace {

using Runner = WinDirTest;

// The pointers borrow from args, which is held by value and so outlives the call. The closing null
// marks the end of the list for host_run.
int run(std::vector<std::string> args, int timeout_s = 0) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return host_run(argv.data(), timeout_s);
}

TEST_F(Runner, ArgumentsArriveIntact) {
    const std::vector<std::string> args = {
        "plain", "with space", "", "quote\"inside", "\"quoted\"", "back\\slash", "trailing\\", "two\\\\",
        "space and trailing\\", "\\\"", "tab\there", "C:\\sbbs\\exec\\pelv3.src", "%PATH%", "a&b|c>d",
    };
    // The probe reports from its fourth argument on, after its own path, the mode and the output
    // file. Lengths make empty arguments visible: "with space" arrives as "10:with space" and ""
    // as "0:".
    std::vector<std::string> argv = {probe_program(), "args", at("seen.txt")};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(run(argv), 0);
    std::string want;
    for (const std::string& a : args) want += std::to_string(a.size()) + ":" + a + "\n";
    EXPECT_EQ(get("seen.txt"), want);
}

TEST_F(Runner, ProgramInAFolderWithSpaces) {
    CreateDirectoryA(at("Program Files").c_str(), nullptr);
    const std::string copy = at("Program Files\\BAJA.EXE");
    ASSERT_TRUE(CopyFileA(probe_program().c_str(), copy.c_str(), FALSE));
    // Here the program's own path needs quoting too; unquoted, the command line would break at
    // "Program".
    EXPECT_EQ(run({copy, "args", at("seen.txt"), "x"}), 0);
    EXPECT_EQ(get("seen.txt"), "1:x\n");
}

// The print mode writes 1000 lines, enough to show that output is really drained: a pipe nobody
// read could fill up and hang the child.
TEST_F(Runner, ExitStatusIsTheResult) {
    const struct {
        std::vector<std::string> args;
        int want;
    } cases[] = {
        {{"exit", "0"}, 0},
        {{"exit", "3"}, 3},
        {{"print"}, 0},        // its standard output goes nowhere
        {{"crash"}, -1},       // an access violation, like a signal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> argv = {probe_program()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(run(argv), c.want);
    }
}

TEST_F(Runner, StandardInputIsEmpty) {
    ASSERT_EQ(run({probe_program(), "stdin", at("count.txt")}), 0);
    EXPECT_EQ(get("count.txt"), "0");
}

TEST_F(Runner, WhatCannotBeRunFails) {
    put("notes.txt", "not a program");
    CreateDirectoryA(at("EXEC").c_str(), nullptr);
    // The last name is a program Windows does have, but given without a folder: it must fail as
    // well, so a bare name is not searched for along the PATH.
    const std::string cases[] = {at("missing.exe"), at("notes.txt"), at("EXEC"), "", "cmd.exe"};
    for (const std::string& p : cases) {
        SCOPED_TRACE(p);
        EXPECT_EQ(run({p, "x"}), -1);
    }
    EXPECT_EQ(host_run(nullptr, 0), -1);
}

// An id that can no longer be opened counts as ended. Otherwise the wait allows five seconds,
// because termination may still be under way when host_run returns.
bool process_ended(DWORD pid) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h) return true;
    bool ended = WaitForSingleObject(h, 5000) == WAIT_OBJECT_0;
    CloseHandle(h);
    return ended;
}

TEST_F(Runner, TimeLimitEndsTheProgramAndWhatItStarted) {
    // The probe writes the helper's id before it starts to wait, and it would wait for ever, so
    // only the two-second limit can bring this call back.
    EXPECT_EQ(run({probe_program(), "spawn", at("pid.txt")}, 2), -1);
    std::string pid = get("pid.txt");
    // Without this check an empty file would become id 0, which cannot be opened, and
    // process_ended would report success for a helper that was never started.
    ASSERT_FALSE(pid.empty()) << "the helper was started";
    EXPECT_TRUE(process_ended(static_cast<DWORD>(std::atol(pid.c_str()))));
}

TEST_F(Runner, WhatTheProgramStartedEndsWithIt) {
    // The probe itself ends at once, well inside the 30 seconds, so its own status 0 is the
    // result. The helper sleeps for ever and can only be gone if it was ended along with it.
    EXPECT_EQ(run({probe_program(), "spawn-exit", at("pid.txt")}, 30), 0);
    std::string pid = get("pid.txt");
    ASSERT_FALSE(pid.empty()) << "the helper was started";
    EXPECT_TRUE(process_ended(static_cast<DWORD>(std::atol(pid.c_str())))) << "no helper runs on unseen";
}

}  // namespace
