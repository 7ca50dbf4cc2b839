// The keys of a VT-style terminal (cursor, editing and function keys send
// escape sequences) through the built door: none of their bytes lands in a
// typed address or note, and none picks a command with its last letter.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/door_runner.h"

namespace {

const char book[] = "JOHN DOE\r\nJo Ann@1:2/3\r\nFido friend\r\n";

// Home, Insert, Delete, End, Page Up, Page Down, F5, F12, Shift-F1, Ctrl-Delete.
const std::string vt_keys = "\033[1~\033[2~\033[3~\033[4~\033[5~\033[6~\033[15~\033[24~\033[1;2P\033[3;5~";

// A visit of an ANSI caller with `book` and the keys; the tree stays for
// the test to look at.
struct Visit {
    std::unique_ptr<bbsfix::BbsTree> tree;
    RunResult run;
};

Visit visit(const std::string& keys) {
    bbsfix::TreeOptions o = built_tree_options();
    o.node = 3;
    o.caller.user_name = "JOHN DOE";
    o.caller.user_number = 12;
    o.caller.terminal = bbsfix::Terminal::Color;
    Visit v;
    v.tree = std::make_unique<bbsfix::BbsTree>(o);
    v.tree->write_config("InternetOption NONE\r\nTimeZone TZ=UTC0\r\n");
    v.tree->write_door_file("PV12.ADD", book);
    RunSpec s;
    s.timeout_ms = 10000;   // a leaked letter leaves the door waiting at a prompt
    s.keys = keys;
    v.run = run_door(*v.tree, s);
    return v;
}

const char quit_script[] = "print \"\\1h\\1r\\r\\nYou chose not to send mail...\\1n\\r\\n\\r\\n@PAUSE@\"\r\n";

size_t count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
    return n;
}

// Page Up, Page Down, F5, F12, Shift-F1, Ctrl-Delete: keys the line
// editor has no use for.
const std::string other_keys = "\033[5~\033[6~\033[15~\033[24~\033[1;2P\033[3;5~";

TEST(TerminalKeys, EditingKeysLeaveNothingInTheAddedEntry) {
    // Add: "ann" and "@1:2/3" with the keys between; a note with keys of
    // no use in it; no further address; quit.
    Visit v = visit("A" "ann" + other_keys + "@1:2/3\r" "no" + other_keys + "te\r" "N" "Q");
    EXPECT_EQ(v.run.exit_code, 0) << v.run.caller;
    EXPECT_EQ(v.tree->door_file("PV12.ADD"), "JOHN DOE\r\nann@1:2/3\r\nnote\r\nJo Ann@1:2/3\r\nFido friend\r\n");
}

// Home, Insert, Delete and End of a VT terminal are the line editor's keys
// of those names: "nn@1:2/3", Home, Insert, "a" gives "ann@1:2/3"; "noxte",
// three times Left, Delete (under the cursor), End gives "note".
TEST(TerminalKeys, VtEditingKeysEditTheLine) {
    Visit v = visit("A" "nn@1:2/3\033[1~\033[2~a\r" "noxte\033[D\033[D\033[D\033[3~\033[4~\r" "N" "Q");
    EXPECT_EQ(v.run.exit_code, 0) << v.run.caller;
    EXPECT_EQ(v.tree->door_file("PV12.ADD"), "JOHN DOE\r\nann@1:2/3\r\nnote\r\nJo Ann@1:2/3\r\nFido friend\r\n");
}

TEST(TerminalKeys, CursorAndFunctionKeysPickNoCommand) {
    // Left, Up, Down, Right (ESC [ D is not Delete, ESC [ A not Add, ESC [ B
    // not Beginning), their application-mode forms (ESC O A ...), Home and
    // End as some terminals send them (ESC [ H is not Help), F1, Ctrl-Left,
    // the VT keys; then quit.
    Visit v = visit("\033[D\033[A\033[B\033[C\033OA\033OD\033OB\033[H\033[F\033OP\033OH\033[1;5D" + vt_keys + "Q");
    EXPECT_EQ(v.run.exit_code, 0) << v.run.caller;
    EXPECT_EQ(count(v.run.caller, "Jo Ann@1:2/3"), 1u) << "the page drawn once: no command ran";
    for (const char* prompt : {"Add:", "to delete", "to edit", "send mail to", "Help Screen"})
        EXPECT_EQ(v.run.caller.find(prompt), std::string::npos) << prompt;
    EXPECT_EQ(read_left(v.tree->exec_dir(), "pelv3.src"), quit_script);
    EXPECT_EQ(v.tree->door_file("PV12.ADD"), book);
}

// The same keys at the questions and at a pause: a sequence is one key
// press there, never a Y or an N, and nothing of it is left for the next
// prompt.
TEST(TerminalKeys, SequencesAtQuestionsAndPausesAreOneKeyEach) {
    // Delete entry 1, the question gets keys first whose sequences end in
    // Y or N (ESC [ Y would delete), then Enter: No.  Then the help screen,
    // whose pause is answered with Left: its D must not start Delete.
    // Then quit.
    Visit v = visit("D1\033[Y\033ON\033[1;5N\r" "H\033[D" "Q");
    EXPECT_EQ(v.run.exit_code, 0) << v.run.caller;
    EXPECT_EQ(count(v.run.caller, "to delete"), 1u) << v.run.caller;
    EXPECT_EQ(v.tree->door_file("PV12.ADD"), book) << "the question was answered No by Enter";
    EXPECT_EQ(read_left(v.tree->exec_dir(), "pelv3.src"), quit_script);
}

// A terminal's answers and long sequences, read whole by their grammar:
// the device-attributes answer before Q does not hand off the first entry,
// a sequence of twenty parameter bytes ending in Y does not answer the
// delete question, and in a line neither an answer, a private mode, a
// cursor style nor F1 types anything.
TEST(TerminalKeys, AnswersAndLongSequencesPickAndTypeNothing) {
    Visit quit = visit("\033[?62;1;2;6;7;8;9;15;22cQ");
    EXPECT_EQ(quit.run.exit_code, 0) << quit.run.caller;
    EXPECT_EQ(read_left(quit.tree->exec_dir(), "pelv3.src"), quit_script);

    Visit kept = visit("D1\033[" + std::string(20, '1') + "Y\r" "Q");
    EXPECT_EQ(kept.tree->door_file("PV12.ADD"), book);
    EXPECT_EQ(read_left(kept.tree->exec_dir(), "pelv3.src"), quit_script);

    Visit added = visit("A" "ann\033[?25h\033[5 q\033OP\033[24;80R@1:2/3\r" "note\033[?1;2c\r" "N" "Q");
    EXPECT_EQ(added.tree->door_file("PV12.ADD"), "JOHN DOE\r\nann@1:2/3\r\nnote\r\nJo Ann@1:2/3\r\nFido friend\r\n");
}

// The Backspace key of a VT-style terminal sends DEL: at the end of a line
// it erases the typed character before the cursor.
TEST(TerminalKeys, BackspaceAsDelCorrectsATypo) {
    Visit v = visit("A" "annx\x7f" "@1:2/3\r" "notx\x7f" "e\r" "N" "Q");
    EXPECT_EQ(v.tree->door_file("PV12.ADD"), "JOHN DOE\r\nann@1:2/3\r\nnote\r\nJo Ann@1:2/3\r\nFido friend\r\n");
}

}  // namespace
