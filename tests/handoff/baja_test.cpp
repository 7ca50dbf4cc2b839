// The compiler stand-in run as a program: every accepted form decoded into
// its module, and every kind of script it must refuse.
#include <gtest/gtest.h>

#include "tests/handoff/handoff_fixture.h"

namespace {

// What one run of the compiler leaves behind. module_written is kept apart from module.ok, so a
// test can tell that no file was made at all, not merely that one could not be read.
struct Compiled {
    int status;
    Module module;
    bool module_written;
    std::string output;
};

// Each call works in a ScratchDir of its own, so a module from one case cannot be taken for the
// result of the next. The name must end in a dot and three letters, because the module's name is
// cut from it.
Compiled compile(const std::string& script, const std::string& name = "pelv3.src") {
    ScratchDir dir;
    write_bytes(dir / name, script);
    Compiled c;
    c.status = run_argv({baja_program(), dir / name}, &c.output);
    // The last four characters are replaced, and the last letter alone picks the case: pelv3.src
    // gives pelv3.bin, PELV12.SRC gives PELV12.BIN.
    std::string bin = name.substr(0, name.size() - 4) + (name.back() == 'C' ? ".BIN" : ".bin");
    c.module_written = exists(dir / bin);
    // Read even when no module was written, so callers must check module.ok or module_written
    // before they trust the command and text.
    c.module = read_module(dir / bin);
    return c;
}

// The script holds escapes as the compiler reads them, hence the doubled backslashes; text holds
// the bytes they must decode to.
struct Accepted {
    const char* what;
    std::string script;
    std::string command;
    std::string text;
};

// The digit limits show in what is left over: \x4a1 is J and then a plain 1, and \1234 is byte
// 123, an opening brace, and then a plain 4.
TEST(BajaStandIn, CompilesEachFormTheDoorWrites) {
    const Accepted cases[] = {
        {"quit", "print \"\\1h\\1r\\r\\nYou chose not to send mail...\\1n\\r\\n\\r\\n@PAUSE@\"\r\n", "print",
         "\1h\1r\r\nYou chose not to send mail...\1n\r\n\r\n@PAUSE@"},
        {"plain netmail", "setstr \"Jo Ann@1:2/3\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n", "MAIL_SEND_NETMAIL",
         "Jo Ann@1:2/3\r"},
        {"plain file", "setstr \"sysop@MYBBS\\r\"\r\nungetstr \r\nMAIL_SEND_NETFILE\r\n", "MAIL_SEND_NETFILE",
         "sysop@MYBBS\r"},
        {"gateway", "setstr \"ann@example.com @uucp@1:2/3\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n",
         "MAIL_SEND_NETMAIL", "ann@example.com @uucp@1:2/3\r"},
        {"ungetstr without its blank", "setstr \"a\\r\"\r\nungetstr\r\nMAIL_SEND_NETMAIL\r\n", "MAIL_SEND_NETMAIL",
         "a\r"},
        {"every simple escape", "print \"\\\\\\\"\\r\\n\\t\\b\\a\\f\\v\\?\\'\"\r\n", "print",
         "\\\"\r\n\t\b\a\f\v?'"},
        {"hex escapes take at most two digits", "print \"\\x41\\x4a1\\xf\\xFFz\"\r\n", "print", "AJ1\x0f\xffz"},
        {"decimal escapes take at most three digits", "print \"\\1\\65\\1234\\255\"\r\n", "print",
         "\x01" "A{4\xff"},
        {"bytes above 127 are data", "print \"\x82\xe9\"\r\n", "print", "\x82\xe9"},
        {"empty string", "print \"\"\r\n", "print", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Compiled r = compile(c.script);
        EXPECT_EQ(r.status, 0) << r.output;
        // An unreadable module ends the whole test here, so the cases after it are not run; the
        // other checks let the loop go on.
        ASSERT_TRUE(r.module.ok);
        EXPECT_EQ(r.module.command, c.command);
        EXPECT_EQ(r.module.text, c.text);
    }
}

TEST(BajaStandIn, UpperCaseSourceGivesUpperCaseModule) {
    Compiled r = compile("print \"x\"\r\n", "PELV12.SRC");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.module_written);
    EXPECT_EQ(r.module.command, "print");
}

struct Rejected {
    const char* what;
    std::string script;
};

// Many cases lie one step from an accepted form: \256 is refused where \255 passes. In the last
// one a quote ends the address early, which turns the three-line form into four lines.
TEST(BajaStandIn, RefusesAnythingElseWithoutWritingAModule) {
    const Rejected cases[] = {
        {"empty file", ""},
        {"LF line ends", "setstr \"a\\r\"\nungetstr \nMAIL_SEND_NETMAIL\n"},
        {"bare CR", "print \"a\"\r"},
        {"last line without its end", "print \"a\""},
        {"blank line after the form", "print \"a\"\r\n\r\n"},
        {"two lines", "setstr \"a\\r\"\r\nungetstr \r\n"},
        {"four lines", "setstr \"a\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\nprint \"x\"\r\n"},
        {"keyword in other case", "Print \"a\"\r\n"},
        {"unknown command", "setstr \"a\\r\"\r\nungetstr \r\nMAIL_SEND_EMAIL\r\n"},
        {"missing ungetstr", "setstr \"a\\r\"\r\nprint \"x\"\r\nMAIL_SEND_NETMAIL\r\n"},
        {"string without quotes", "print abc\r\n"},
        {"no closing quote", "print \"abc\r\n"},
        {"escaped closing quote", "print \"abc\\\"\r\n"},
        {"backslash at the end", "print \"abc\\\r\n"},
        {"text after the string", "print \"abc\" x\r\n"},
        {"blank after the string", "print \"abc\" \r\n"},
        {"second string", "print \"a\"\"b\"\r\n"},
        {"unknown escape", "print \"a\\qb\"\r\n"},
        {"\\x without digits", "print \"a\\xg\"\r\n"},
        {"decimal above 255", "print \"\\256\"\r\n"},
        {"NUL by escape", "print \"a\\0b\"\r\n"},
        {"raw tab in a string", "print \"a\tb\"\r\n"},
        {"raw Ctrl-A in a string", "print \"a\1hb\"\r\n"},
        {"injected line in the address",
         "setstr \"a\"\r\nprint \"x\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Compiled r = compile(c.script);
        // Status 1 means the script was read and refused; a bad command line or a missing script
        // gives 2.
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(r.module_written);
        EXPECT_FALSE(r.output.empty());   // a message saying what is wrong
    }
}

TEST(BajaStandIn, BadCommandLineOrMissingScript) {
    ScratchDir dir;
    EXPECT_EQ(run_argv({baja_program()}), 2);
    EXPECT_EQ(run_argv({baja_program(), dir / "a.src", dir / "b.src"}), 2);
    EXPECT_EQ(run_argv({baja_program(), dir / "missing.src"}), 2);
    // The test itself puts nothing in the folder, so an empty tree shows that none of the three
    // runs created a file there.
    EXPECT_EQ(tree(dir.path()).size(), 0u);
}

}  // namespace
