// Whole visits of the built door in a BBS tree: the caller picks an entry,
// the hand-off compiles (or fails to), and the visit ends normally with
// the book written back.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/handoff/handoff_fixture.h"
#include "tests/support/door_runner.h"

namespace fs = std::filesystem;

namespace {

const char book[] = "JOHN DOE\r\nJo Ann@1:2/3\r\nFido friend\r\n";

enum class Compiler { StandIn, Failing, Missing };

// John Doe, user 12, calling on node 3.
bbsfix::TreeOptions john_on_node_3() {
    bbsfix::TreeOptions o = built_tree_options();
    o.node = 3;
    o.caller.user_name = "JOHN DOE";
    o.caller.user_number = 12;
    return o;
}

TEST(DoorVisit, HandOffThenNormalEnd) {
    const struct {
        const char* what;
        Compiler compiler;
    } cases[] = {{"stand-in", Compiler::StandIn}, {"failing", Compiler::Failing}, {"missing", Compiler::Missing}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        bbsfix::TreeOptions o = john_on_node_3();
        o.with_baja = c.compiler != Compiler::Missing;
        bbsfix::BbsTree t(o);
        if (c.compiler == Compiler::Failing) {
            fs::remove(t.baja_path());
            bbsfix::BbsTree::write_file(t.baja_path(), "#!/bin/sh\nexit 1\n");
            fs::permissions(t.baja_path(), fs::perms::owner_all);
        }
        t.write_config("InternetOption NONE\r\nTimeZone TZ=UTC0\r\n");
        t.write_door_file("PV12.ADD", book);

        RunSpec s;
        s.keys = "1";
        if (c.compiler != Compiler::StandIn) s.pieces.push_back({"\r", 0, "enough memory left.."});
        RunResult r = run_door(t, s);

        EXPECT_EQ(r.exit_code, 0) << r.caller;
        EXPECT_EQ(t.door_file("PV12.ADD"), book);
        EXPECT_EQ(read_left(t.exec_dir(), "pelv3.src"),
                  "setstr \"Jo Ann@1:2/3\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n");
        bool failed = r.caller.find("BAJA.EXE was not able to compile the source file!") != std::string::npos;
        EXPECT_EQ(failed, c.compiler != Compiler::StandIn);
        if (c.compiler == Compiler::StandIn) {
            Module m = read_module(t.exec_dir() + "pelv3.bin");
            EXPECT_EQ(m.command, "MAIL_SEND_NETMAIL");
            EXPECT_EQ(m.text, "Jo Ann@1:2/3\r");
        } else {
            EXPECT_NE(r.caller.find("There probably isn't enough memory left.."), std::string::npos);
            EXPECT_FALSE(left_exists(t.exec_dir(), "pelv3.bin"));
        }
    }
}

// Without a gateway address (the line missing, its value empty or only
// blanks) there is no gateway to route through: an Internet address is
// typed as it is, exactly as with NONE, and a file may go with it.
TEST(DoorVisit, EmptyInternetOptionMeansNoGateway) {
    const struct {
        const char* what;
        const char* config_line;
        const char* mode;
        const char* command;
    } cases[] = {
        {"no line", "", "EMAIL", "MAIL_SEND_NETMAIL"},
        {"empty value", "InternetOption\r\n", "EMAIL", "MAIL_SEND_NETMAIL"},
        {"blanks", "InternetOption  \t  \r\n", "EMAIL", "MAIL_SEND_NETMAIL"},
        {"blanks before a comment", "InternetOption   ; no gateway here\r\n", "FILE", "MAIL_SEND_NETFILE"},
        {"NONE", "InternetOption NONE\r\n", "FILE", "MAIL_SEND_NETFILE"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        bbsfix::BbsTree t(john_on_node_3());
        t.write_config(std::string(c.config_line) + "TimeZone TZ=UTC0\r\n");
        t.write_door_file("PV12.ADD", "JOHN DOE\r\nzed@example.com\r\nZed\r\n");

        RunSpec s;
        s.args = {c.mode};
        s.keys = "1";
        RunResult r = run_door(t, s);

        EXPECT_EQ(r.exit_code, 0) << r.caller;
        EXPECT_EQ(read_left(t.exec_dir(), "pelv3.src"),
                  "setstr \"zed@example.com\\r\"\r\nungetstr \r\n" + std::string(c.command) + "\r\n");
        Module m = read_module(t.exec_dir() + "pelv3.bin");
        EXPECT_EQ(m.command, c.command);
        EXPECT_EQ(m.text, "zed@example.com\r");
        EXPECT_EQ(r.caller.find("can NOT send files"), std::string::npos);
    }
}

}  // namespace
