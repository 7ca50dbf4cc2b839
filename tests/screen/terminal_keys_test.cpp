// The keys of a VT-style terminal (cursor, editing and function keys send
// escape sequences) through the built door: none of their bytes lands in a
// typed address or note, and none picks a command with its last letter.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/door_runner.h"

namespace {

const char book[] = "JOHN DOE\r\nJo Ann@1:2/3\r\nFido friend\r\n";

// Home, Insert, Delete, End, Page Up, Page Down, F5, F12, Shift-F1, Ctrl-Delete.
const std::string vt_keys = "\033[1~\033[2~\033[3~\033[4~\033[5~\033[6~\033[15~\033[24~\033[1;2P\033[3;5~";

bbsfix::TreeOptions ansi_caller() {
    bbsfix::TreeOptions o = built_tree_options();
    o.node = 3;
    o.caller.user_name = "JOHN DOE";
    o.caller.user_number = 12;
    o.caller.terminal = bbsfix::Terminal::Color;
    return o;
}

size_t count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
    return n;
}

TEST(TerminalKeys, EditingKeysLeaveNothingInTheAddedEntry) {
    bbsfix::BbsTree t(ansi_caller());
    t.write_config("InternetOption NONE\r\nTimeZone TZ=UTC0\r\n");
    t.write_door_file("PV12.ADD", book);

    RunSpec s;
    s.timeout_ms = 10000;   // a leaked letter leaves the door waiting at a prompt
    // Add: "ann" and "@1:2/3" with the keys between; a note with Delete
    // and End in it; no further address; quit.
    s.keys = "A" "ann" + vt_keys + "@1:2/3\r" "no\033[3~te\033[4~\r" "N" "Q";
    RunResult r = run_door(t, s);

    EXPECT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_EQ(t.door_file("PV12.ADD"), "JOHN DOE\r\nann@1:2/3\r\nnote\r\nJo Ann@1:2/3\r\nFido friend\r\n");
}

TEST(TerminalKeys, CursorAndFunctionKeysPickNoCommand) {
    bbsfix::BbsTree t(ansi_caller());
    t.write_config("InternetOption NONE\r\nTimeZone TZ=UTC0\r\n");
    t.write_door_file("PV12.ADD", book);

    RunSpec s;
    s.timeout_ms = 10000;   // a leaked letter leaves the door waiting at a prompt
    // Left, Up, Down, Right (ESC [ D is not Delete, ESC [ A not Add, ESC [ B
    // not Beginning), their application-mode forms (ESC O A ...), Home and
    // End as some terminals send them (ESC [ H is not Help), F1, Ctrl-Left,
    // the VT keys; then quit.
    s.keys = "\033[D\033[A\033[B\033[C\033OA\033OD\033OB\033[H\033[F\033OP\033OH\033[1;5D" + vt_keys + "Q";
    RunResult r = run_door(t, s);

    EXPECT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_EQ(count(r.caller, "Jo Ann@1:2/3"), 1u) << "the page drawn once: no command ran";
    for (const char* prompt : {"Add:", "to delete", "to edit", "send mail to", "Help Screen"})
        EXPECT_EQ(r.caller.find(prompt), std::string::npos) << prompt;
    EXPECT_EQ(read_left(t.exec_dir(), "pelv3.src"),
              "print \"\\1h\\1r\\r\\nYou chose not to send mail...\\1n\\r\\n\\r\\n@PAUSE@\"\r\n");
    EXPECT_EQ(t.door_file("PV12.ADD"), book);
}

// The same keys at the questions and at a pause: a sequence is one key
// press there, never a Y or an N, and nothing of it is left for the next
// prompt.
TEST(TerminalKeys, SequencesAtQuestionsAndPausesAreOneKeyEach) {
    bbsfix::BbsTree t(ansi_caller());
    t.write_config("InternetOption NONE\r\nTimeZone TZ=UTC0\r\n");
    t.write_door_file("PV12.ADD", book);

    RunSpec s;
    s.timeout_ms = 10000;   // a leaked letter leaves the door waiting at a prompt
    // Delete entry 1, the question gets keys first whose sequences end in
    // Y or N (ESC [ Y would delete), then Enter: No.  Then the help screen,
    // whose pause is answered with Left: its D must not start Delete.
    // Then quit.
    s.keys = "D1\033[Y\033ON\033[1;5N\r" "H\033[D" "Q";
    RunResult r = run_door(t, s);

    EXPECT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_EQ(count(r.caller, "to delete"), 1u) << r.caller;
    EXPECT_EQ(t.door_file("PV12.ADD"), book) << "the question was answered No by Enter";
    EXPECT_EQ(read_left(t.exec_dir(), "pelv3.src"),
              "print \"\\1h\\1r\\r\\nYou chose not to send mail...\\1n\\r\\n\\r\\n@PAUSE@\"\r\n");
}

}  // namespace
