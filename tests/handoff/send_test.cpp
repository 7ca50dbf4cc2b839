// The hand-off run for real: send() writes the script into an exec folder
// holding the compiler stand-in, which compiles it; the module tells what
// the BBS would do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

#include "common/bounded.h"
#include "mylibs/bbsiovars.h"
#include "pelvane/pelvane.h"
#include "tests/handoff/handoff_fixture.h"
#include "tests/support/fake_terminal.h"

namespace fs = std::filesystem;

namespace {

// This is Baja source, so its escapes are doubled here and reach the script as a backslash and
// letters. quit_text is the same message after compiling, with real Ctrl-A, CR and LF bytes.
const char quit_script[] = "print \"\\1h\\1r\\r\\nYou chose not to send mail...\\1n\\r\\n\\r\\n@PAUSE@\"\r\n";
const char quit_text[] = "\1h\1r\r\nYou chose not to send mail...\1n\r\n\r\n@PAUSE@";
const char compile_failed[] = "BAJA.EXE was not able to compile the source file!";
const char low_memory[] = "There probably isn't enough memory left..";
const char no_files[] = "This system can NOT send files to the internet.";

class Send : public ::testing::Test {
protected:
    // The number of Enter presses queued at the start. It must exceed the pauses of any one test,
    // because pauses() counts the presses used up.
    static constexpr int KEYS = 20;
    ScratchDir dir;
    // Built from dir, as exec is, so both must be declared after it. Members are destroyed in
    // reverse order, so dir goes after them.
    InDir here{dir.path()};
    FakeTerminal term;
    // Ends in a slash, so file names can be appended directly.
    std::string exec = dir / "exec/";

    void SetUp() override {
        bbsio_reset_all();
        node_num = 3;
        copy_field(c_info, "\1c");
        fs::create_directory(exec);
        term.keys(std::string(KEYS, '\r'));
    }
    void TearDown() override { host_sys = host_sys_real; }

    // Counts since SetUp: with 19 of the 20 keys still waiting, there was one pause. Tests that
    // loop over cases compare the count before and after send().
    int pauses() const { return KEYS - static_cast<int>(term.pending()); }
    void install_stand_in(const std::string& name = "baja") const { fs::copy_file(baja_program(), exec + name); }
    // The body runs under /bin/sh. Without the execute permission the file would stand for a
    // compiler that cannot be started, which is a case of its own below.
    void install_script(const std::string& name, const std::string& body) const {
        write_bytes(exec + name, "#!/bin/sh\n" + body);
        fs::permissions(exec + name, fs::perms::owner_all);
    }
    std::string script() const { return read_bytes(exec + "pelv3.src"); }
    Module module() const { return read_module(exec + "pelv3.bin"); }
};

// Replacement for host_sys.open that refuses only calls asking to create a file. Other opens go to
// the real one, so existing files can still be read.
int no_create(const char* path, int flags, mode_t mode) {
    if (flags & O_CREAT) {
        errno = EACCES;
        return -1;
    }
    return host_sys_real.open(path, flags, mode);
}

// One call of send() with everything it should lead to. The script is compared byte for byte, and
// the module's command and text show that it also compiles to the right thing.
struct Case {
    const char* what;
    std::string address, option, mode;
    std::string script;     // bytes of pelv3.src
    std::string command;    // what the module runs
    std::string text;       // its decoded text
    bool file_warning;
};

// Covers the quit, plain and gateway forms with both modes. Quit ignores the mode, the plain form
// picks the netfile or netmail command by it, and the gateway form stays with netmail and warns
// when a file was asked for.
TEST_F(Send, EachFormWrittenCompiledAndDecoded) {
    install_stand_in();
    // The part after the setstr line is shared by the plain and gateway forms; only the last line
    // differs for a file.
    const std::string netmail = "ungetstr \r\nMAIL_SEND_NETMAIL\r\n";
    const std::string netfile = "ungetstr \r\nMAIL_SEND_NETFILE\r\n";
    const Case cases[] = {
        {"quit", "QUIT", "uucp@1:2/3", "EMAIL", quit_script, "print", quit_text, false},
        {"quit typed in any case", "qUIt", "NONE", "FILE", quit_script, "print", quit_text, false},
        {"fido netmail", "Jo Ann@1:2/3", "NONE", "EMAIL", "setstr \"Jo Ann@1:2/3\\r\"\r\n" + netmail,
         "MAIL_SEND_NETMAIL", "Jo Ann@1:2/3\r", false},
        {"file attach", "Jo Ann@1:2/3", "NONE", "FILE", "setstr \"Jo Ann@1:2/3\\r\"\r\n" + netfile,
         "MAIL_SEND_NETFILE", "Jo Ann@1:2/3\r", false},
        {"file in lower case", "Sysop@MYBBS", "uucp@1:2/3", "file", "setstr \"Sysop@MYBBS\\r\"\r\n" + netfile,
         "MAIL_SEND_NETFILE", "Sysop@MYBBS\r", false},
        {"NONE: internet address plain", "ann@example.com", "NONE", "EMAIL",
         "setstr \"ann@example.com\\r\"\r\n" + netmail, "MAIL_SEND_NETMAIL", "ann@example.com\r", false},
        {"SUUCP: internet address plain, file kept", "ann@example.com", "suucp", "FILE",
         "setstr \"ann@example.com\\r\"\r\n" + netfile, "MAIL_SEND_NETFILE", "ann@example.com\r", false},
        {"empty option: no gateway", "ann@example.com", "", "EMAIL", "setstr \"ann@example.com\\r\"\r\n" + netmail,
         "MAIL_SEND_NETMAIL", "ann@example.com\r", false},
        {"blank option: no gateway, file kept", "ann@example.com", " \t ", "FILE",
         "setstr \"ann@example.com\\r\"\r\n" + netfile, "MAIL_SEND_NETFILE", "ann@example.com\r", false},
        {"gateway", "ann@example.com", "uucp@1:2/3", "EMAIL",
         "setstr \"ann@example.com @uucp@1:2/3\\r\"\r\n" + netmail, "MAIL_SEND_NETMAIL",
         "ann@example.com @uucp@1:2/3\r", false},
        {"gateway with a file: netmail after the warning", "ann@example.com", "uucp@1:2/3", "FILE",
         "setstr \"ann@example.com @uucp@1:2/3\\r\"\r\n" + netmail, "MAIL_SEND_NETMAIL",
         "ann@example.com @uucp@1:2/3\r", true},
        {"gateway option, fido address", "Jo Ann@1:2/3", "uucp@1:2/3", "EMAIL",
         "setstr \"Jo Ann@1:2/3\\r\"\r\n" + netmail, "MAIL_SEND_NETMAIL", "Jo Ann@1:2/3\r", false},
        {"gateway option, qwk address", "Sysop@MYBBS", "uucp@1:2/3", "EMAIL",
         "setstr \"Sysop@MYBBS\\r\"\r\n" + netmail, "MAIL_SEND_NETMAIL", "Sysop@MYBBS\r", false},
        {"gateway option, dot only before @", "first.last@MYBBS", "uucp@1:2/3", "EMAIL",
         "setstr \"first.last@MYBBS\\r\"\r\n" + netmail, "MAIL_SEND_NETMAIL", "first.last@MYBBS\r", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a module left from the previous case could pass for the result of this
        // one.
        fs::remove(exec + "pelv3.bin");
        // Starts each case with no earlier output, otherwise the file warning of one case would be
        // found again in the next.
        term.take_output();
        int before = pauses();
        send(c.address.c_str(), exec.c_str(), c.option.c_str(), c.mode.c_str());
        EXPECT_EQ(script(), c.script);
        Module m = module();
        // Ends the whole test, not just this case, since the fields of an unreadable module mean
        // nothing.
        ASSERT_TRUE(m.ok);
        EXPECT_EQ(m.command, c.command);
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(term.out.find(compile_failed), std::string::npos);
        EXPECT_EQ(term.out.find(no_files) != std::string::npos, c.file_warning);
        if (c.file_warning) {
            EXPECT_NE(term.out.find("You may send a message though."), std::string::npos);
        }
        // The file warning waits for one key; the other forms must not stop the caller at all.
        EXPECT_EQ(pauses() - before, c.file_warning ? 1 : 0);
    }
}

// Text from outside must come back from the compiled module exactly as it went in, plus the final
// CR. In the line break case the raw text holds a quote and a MAIL_SEND_NETFILE line; written
// unquoted it would become a command, while quoted it stays inside the setstr string.
TEST_F(Send, QuotesBackslashesAndControlBytesRoundTrip) {
    install_stand_in();
    const struct {
        const char* what;
        std::string address, option;
        std::string text;
    } cases[] = {
        {"quotes and backslashes", "a\"b\\c\\\"d\\\\e\"@1:2/3", "NONE", "a\"b\\c\\\"d\\\\e\"@1:2/3\r"},
        {"ends in a backslash", "Jo\\@1:2/3\\", "NONE", "Jo\\@1:2/3\\\r"},
        {"would-be escapes", "\\1h\\x41\\r\\n@1:2/3", "NONE", "\\1h\\x41\\r\\n@1:2/3\r"},
        {"control bytes", "\x01h\t\x7f@1:2/3", "NONE", "\x01h\t\x7f@1:2/3\r"},
        {"gateway with a quote", "ann@example.com", "gw\"\\@1:2/3", "ann@example.com @gw\"\\@1:2/3\r"},
        {"a line break cannot add script lines", "x\"\r\nMAIL_SEND_NETFILE\r\nprint \"y@1:2/3", "NONE",
         "x\"\r\nMAIL_SEND_NETFILE\r\nprint \"y@1:2/3\r"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(exec + "pelv3.bin");
        send(c.address.c_str(), exec.c_str(), c.option.c_str(), "EMAIL");
        Module m = module();
        ASSERT_TRUE(m.ok) << script();
        EXPECT_EQ(m.command, "MAIL_SEND_NETMAIL");
        EXPECT_EQ(m.text, c.text);
        // Exactly the three lines of the form.
        std::string s = script();
        // Counts real CR LF pairs, stepping past both bytes each time. Those in the address are
        // written as the text \x0d\x0a and do not count, so more than three would mean that it
        // broke out of its line.
        size_t lines = 0;
        for (size_t i = s.find("\r\n"); i != std::string::npos; i = s.find("\r\n", i + 2)) lines++;
        EXPECT_EQ(lines, 3u);
        EXPECT_EQ(term.out.find(compile_failed), std::string::npos);
    }
}

// Four ways to get no compiled module: nothing to run, a nonzero exit, death by a signal, and a
// file without execute permission. All must look the same to the caller: two lines and one pause.
TEST_F(Send, CompilerThatFailsOrIsMissingGivesTheTwoLines) {
    const struct {
        const char* what;
        const char* name;
        const char* body;   // nullptr: no compiler at all
    } cases[] = {
        {"missing", nullptr, nullptr},
        {"fails", "baja", "exit 3\n"},
        {"killed by a signal", "BAJA.EXE", "kill -9 $$\n"},
        {"not runnable", "baja", nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case, so that the compiler of the previous case is not found again.
        fs::remove_all(exec);
        fs::create_directory(exec);
        // A name with a body gives a runnable script, and a name alone gives a plain file that
        // cannot be started. With neither, the folder stays empty.
        if (c.name && c.body) install_script(c.name, c.body);
        if (c.name && !c.body) write_bytes(exec + c.name, "not a program");
        term.take_output();
        int before = pauses();
        send("Jo Ann@1:2/3", exec.c_str(), "NONE", "EMAIL");
        // The script is written in full before the compiler is tried, so it is there even when
        // compiling fails.
        EXPECT_EQ(script(), "setstr \"Jo Ann@1:2/3\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n");
        size_t first = term.out.find(compile_failed);
        ASSERT_NE(first, std::string::npos);
        // Searching from the first message on also checks the order of the two.
        EXPECT_NE(term.out.find(low_memory, first), std::string::npos);
        EXPECT_EQ(pauses() - before, 1);
    }
}

// A module left by an earlier visit would type that caller's address into
// this caller's NetMail command: whatever fails now, it is gone.
TEST_F(Send, FailedHandOffLeavesNoEarlierModule) {
    const struct {
        const char* what;
        const char* module_name;
        bool compiler_fails;
        bool script_fails;
    } cases[] = {
        {"compiler fails", "pelv3.bin", true, false},
        {"script cannot be created", "PELV3.BIN", false, true},
        {"a module in another letter case", "Pelv3.Bin", true, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(exec);
        fs::create_directory(exec);
        install_script("baja", c.compiler_fails ? "exit 1\n" : "exit 0\n");
        write_bytes(exec + c.module_name, "earlier caller's module");
        if (c.script_fails) host_sys.open = no_create;
        send("Jo Ann@1:2/3", exec.c_str(), "NONE", "EMAIL");
        host_sys = host_sys_real;
        EXPECT_FALSE(exists(exec + c.module_name));
    }
}

TEST_F(Send, CompilerFoundInAnyCasePreferringBajaExe) {
    const struct {
        const char* what;
        const char* stand_in;     // name the working compiler gets
        const char* failing;      // another, failing one (or nullptr)
    } cases[] = {
        {"BAJA.EXE", "BAJA.EXE", nullptr},
        {"baja.exe", "baja.exe", nullptr},
        {"baja", "baja", nullptr},
        {"BAJA.EXE before baja", "BAJA.EXE", "baja"},
        {"Baja.Exe before baja", "Baja.Exe", "baja"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(exec);
        fs::create_directory(exec);
        install_stand_in(c.stand_in);
        if (c.failing) install_script(c.failing, "exit 1\n");
        term.take_output();
        send("QUIT", exec.c_str(), "NONE", "EMAIL");
        EXPECT_TRUE(module().ok);
        EXPECT_EQ(term.out.find(compile_failed), std::string::npos);
    }
}

// An existing PELV3.SRC is overwritten in place, with no second file in lower case beside it. The
// module follows the script's case and is read as PELV3.BIN.
TEST_F(Send, ExistingScriptNameInUpperCaseIsReused) {
    install_stand_in();
    write_bytes(exec + "PELV3.SRC", "old");
    send("QUIT", exec.c_str(), "NONE", "EMAIL");
    EXPECT_EQ(read_bytes(exec + "PELV3.SRC"), quit_script);
    EXPECT_FALSE(exists(exec + "pelv3.src"));
    EXPECT_EQ(read_module(exec + "PELV3.BIN").command, "print");
}

// The folder name holds a semicolon, $( ) and backticks. Were the path ever read by a shell, a
// touch would leave an INJECTED file somewhere in the tree.
TEST_F(Send, ExecPathIsNeverACommandLine) {
    const std::string odd = dir / "my exec;touch INJECTED;$(touch INJECTED2)`touch INJECTED3`/";
    fs::create_directories(odd);
    fs::copy_file(baja_program(), odd + "baja");
    send("QUIT", odd.c_str(), "NONE", "EMAIL");
    EXPECT_EQ(term.out.find(compile_failed), std::string::npos);
    EXPECT_EQ(read_module(odd + "pelv3.bin").command, "print");
    // The whole tree is compared, so any extra file fails the test. The exec folder from SetUp is
    // listed but stays empty, as this test uses its own.
    std::vector<std::string> want = {"exec", "my exec;touch INJECTED;$(touch INJECTED2)`touch INJECTED3`"};
    // The sum is a new string, complete before push_back may move the elements, so reading want[1]
    // here is sound.
    for (const char* f : {"baja", "pelv3.bin", "pelv3.src"}) want.push_back(want[1] + "/" + f);
    EXPECT_EQ(tree(dir.path()), want);
}

TEST_F(Send, ScriptThatCannotBeCreatedTellsTheCallerAndRunsNothing) {
    // If this compiler were run, it would leave baja.ran beside itself, and the tree check at the
    // end would show it.
    install_script("baja", "touch \"$0.ran\"\n");
    host_sys.open = no_create;
    send("Jo Ann@1:2/3", exec.c_str(), "NONE", "EMAIL");
    host_sys = host_sys_real;
    EXPECT_NE(term.out.find("no mail will be sent"), std::string::npos);
    EXPECT_EQ(term.out.find(compile_failed), std::string::npos);
    // One pause, so the caller can read the message before the door goes on.
    EXPECT_EQ(pauses(), 1);
    EXPECT_EQ(tree(exec), (std::vector<std::string>{"baja"}));
}

TEST_F(Send, MissingExecFolderTellsTheCaller) {
    // The temporary path lives until the call returns, so its c_str() stays valid throughout
    // send().
    send("QUIT", (dir / "nowhere/").c_str(), "NONE", "EMAIL");
    EXPECT_NE(term.out.find("no mail will be sent"), std::string::npos);
    EXPECT_EQ(term.out.find(compile_failed), std::string::npos);
    // send() must not create the folder it was given.
    EXPECT_FALSE(exists(dir / "nowhere"));
}

int stat_calls = 0;
int counting_stat(const char* path, struct stat* st) {
    stat_calls++;
    return host_sys_real.stat(path, st);
}

// On a shared volume each status call is a round trip: one read of the
// exec folder answers the hand-off's look-ups (the old module, the
// script's name, the compiler), whatever an earlier visit left there.
TEST_F(Send, OneReadOfTheExecFolderAnswersItsLookUps) {
    const struct {
        const char* what;
        const char* compiler;
        std::vector<std::string> before;   // left by an earlier visit
        const char* script;
        const char* module;
        const char* exec_as_named = "exec/";
        int stats = 0;   // -1: not counted (the folder missing as written is looked at for each name)
    } cases[] = {
        {"first visit", "baja", {}, "pelv3.src", "pelv3.bin"},
        {"later visit", "baja", {"pelv3.src", "pelv3.bin"}, "pelv3.src", "pelv3.bin"},
        {"a tree from DOS", "BAJA.EXE", {"PELV3.SRC", "PELV3.BIN"}, "PELV3.SRC", "PELV3.BIN"},
        {"exec named in another case", "baja", {"pelv3.src", "pelv3.bin"}, "pelv3.src", "pelv3.bin", "EXEC/", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(exec);
        fs::create_directory(exec);
        install_stand_in(c.compiler);
        for (const std::string& f : c.before) write_bytes(exec + f, "an earlier visit's");
        host_sys.stat = counting_stat;
        stat_calls = 0;
        send("QUIT", (dir / c.exec_as_named).c_str(), "NONE", "EMAIL");
        host_sys = host_sys_real;
        if (c.stats >= 0) {
            EXPECT_EQ(stat_calls, c.stats);
        }
        EXPECT_EQ(read_bytes(exec + c.script), quit_script);
        EXPECT_EQ(read_module(exec + c.module).command, "print");
        std::vector<std::string> want = {c.compiler, c.script, c.module};
        std::sort(want.begin(), want.end());
        EXPECT_EQ(tree(exec), want) << "nothing else left in exec";
    }
}

}  // namespace
