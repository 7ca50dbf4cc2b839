// A compiler that hangs or crashes.  The hand-off gives it a time limit,
// after which it is killed together with every program it started (one of
// them could otherwise hold the caller's line open for ever); a compile
// that failed leaves no module, since a half-written one is not the BBS's
// to run; the caller is told, and the script and the book are kept.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/bounded.h"
#include "mylibs/bbsiovars.h"
#include "pelvane/handoff.h"
#include "pelvane/pelvane.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/door_runner.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/scratch_files.h"

namespace fs = std::filesystem;

namespace {

const char kFailed[] =
    "BAJA.EXE was not able to compile the source file!\r\nThere probably isn't enough memory left..\r\n"
    "[Hit a key] ";
const char kScript[] = "setstr \"Jo Ann@1:2/3\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n";

// A process that still runs (a zombie has ended; only its parent is late).
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    size_t close_paren = line.rfind(')');
    return close_paren != std::string::npos && close_paren + 2 < line.size() && line[close_paren + 2] != 'Z';
}

// A killed process is gone a moment after the signal; waits for that
// moment, up to a bound far beyond it.
bool ends_soon(pid_t pid) {
    for (int i = 0; i < 400 && running(pid); i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !running(pid);
}

pid_t pid_in(const std::string& path) {
    std::ifstream f(path);
    long pid = 0;
    f >> pid;
    return static_cast<pid_t>(pid);
}

class Compiler : public ::testing::Test {
protected:
    ScratchDir dir;
    FakeTerminal term;
    std::string exec = dir / "exec/";
    int saved_limit = baja_time_limit_s;

    void SetUp() override {
        bbsio_reset_all();
        node_num = 3;
        copy_field(c_info, "\1c");
        fs::create_directory(exec);
        term.keys(std::string(10, '\r'));
        baja_time_limit_s = 1;   // a second is plenty for these stand-ins
        // Should the limit ever be lost, the test ends here instead of
        // waiting for the stand-ins' thousand seconds.
        alarm(60);
    }
    void TearDown() override {
        alarm(0);
        baja_time_limit_s = saved_limit;
    }

    void install(const std::string& body) {
        write_bytes(exec + "baja", "#!/bin/sh\n" + body);
        fs::permissions(exec + "baja", fs::perms::owner_all);
    }
};

TEST_F(Compiler, HangsOrCrashes) {
    const struct {
        const char* what;
        const char* body;   // $1 is the script; the module is beside it
        bool hangs;
    } cases[] = {
        {"hangs", "echo $$ > \"$PIDS\"\nexec sleep 1000\n", true},
        {"hangs in a program it started", "sleep 1000 &\necho $! > \"$PIDS\"\nwait\n", true},
        {"hangs after starting the module",
         "printf 'PELVANE-BAJA-MODULE 1\\ncomm' > \"${1%.src}.bin\"\necho $$ > \"$PIDS\"\nexec sleep 1000\n", true},
        {"crashes", "kill -SEGV $$\n", false},
        {"crashes after starting the module",
         "printf 'PELVANE-BAJA-MODULE 1\\ncomm' > \"${1%.src}.bin\"\nkill -SEGV $$\n", false},
        {"fails after writing a module", "printf 'PELVANE-BAJA-MODULE 1\\n' > \"${1%.src}.bin\"\nexit 1\n", false},
    };
    const std::string pids = dir / "pids";
    setenv("PIDS", pids.c_str(), 1);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(pids);
        fs::remove(exec + "pelv3.bin");
        install(c.body);
        term.take_output();
        size_t keys_before = term.pending();
        send("Jo Ann@1:2/3", exec.c_str(), "NONE", "EMAIL");
        EXPECT_EQ(term.take_output().find(kFailed), 0u);
        EXPECT_EQ(term.pending(), keys_before - 1) << "one pause";
        EXPECT_EQ(read_bytes(exec + "pelv3.src"), kScript) << "the script is kept for the sysop";
        EXPECT_FALSE(exists(exec + "pelv3.bin")) << "no module after a failed compile";
        if (c.hangs) {
            pid_t pid = pid_in(pids);
            ASSERT_GT(pid, 0);
            EXPECT_TRUE(ends_soon(pid)) << "process " << pid << " still runs";
            if (running(pid)) kill(pid, SIGKILL);   // it would hold our output open
        }
    }
    unsetenv("PIDS");
}

TEST(CompilerInAVisit, CrashKeepsTheVisitsWorkAndLeavesNoModule) {
    bbsfix::BbsTree t(fault_tree_options());
    t.write_config(fault_config);
    const auto entries = many_entries(3);
    t.write_door_file("PV12.ADD", book_file(entries));
    bbsfix::BbsTree::write_file(t.exec_dir() + "pelv1.bin", "the last caller's module");
    install_compiler_script(t, "printf 'PELVANE-BAJA-MODULE 1\\ncomm' > \"${1%.src}.bin\"\nkill -SEGV $$\n");
    RunSpec s;
    s.keys = "Aadded@node.example\rfor the test\r\r1";
    s.pieces = {{"\r", 0, "enough memory left..\r\n[Hit a key] "}};
    RunResult r = run_door(t, s);
    EXPECT_NE(r.caller.find("BAJA.EXE was not able to compile the source file!\r\n"
                            "There probably isn't enough memory left..\r\n"),
              std::string::npos)
        << r.caller;
    EXPECT_EQ(r.exit_code, 0);
    auto with_added = entries;
    with_added.insert(with_added.begin(), {"added@node.example", "for the test"});
    EXPECT_EQ(t.door_file("PV12.ADD"), book_file(with_added)) << "the visit's change is kept";
    EXPECT_EQ(read_left(t.exec_dir(), "pelv1.src"),
              "setstr \"added@node.example\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n");
    EXPECT_FALSE(left_exists(t.exec_dir(), "pelv1.bin")) << "neither the half module nor the last caller's";
}

}  // namespace
