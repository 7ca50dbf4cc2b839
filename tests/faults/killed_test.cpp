// The real programs killed (SIGKILL: no exit handler runs) at every stage
// of their work, again and again with a growing delay after a chosen
// moment, until a run finishes before the kill.  After every run each file
// is the old one or the new one, whole, never empty or cut, and no stray
// file is in sight.  A killed writer's hidden temporary may stay, but only
// that one: the next writer of the same file, a run let finish, clears it
// and leaves no temporary of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bbs/lib/fixture.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/door_runner.h"
#include "tests/support/scratch_files.h"

namespace fs = std::filesystem;

namespace {

using bbsfix::BbsTree;
using Names = std::vector<std::string>;

// A hidden temporary of the text writer for `target`: ".<target>.<pid>.<n>.tmp"
// while written, ".new" once synced.
bool is_temporary_of(const std::string& name, const std::string& target) {
    const std::string head = "." + target + ".";
    if (name.compare(0, head.size(), head) != 0 || name.size() <= head.size() + 4) return false;
    const std::string end = name.substr(name.size() - 4);
    return end == ".tmp" || end == ".new";
}

// Every hidden name in `dir` is a temporary of one of `targets`.
void expect_only_temporaries(const std::string& dir, const Names& targets) {
    for (const std::string& n : names_in(dir)) {
        if (n[0] != '.') continue;
        bool known = false;
        for (const std::string& t : targets) known = known || is_temporary_of(n, t);
        EXPECT_TRUE(known) << "stray hidden file " << n << " in " << dir;
    }
}

Names temporaries(const std::string& dir) {
    Names t;
    for (const std::string& n : names_in(dir))
        if (n[0] == '.') t.push_back(n);
    return t;
}

// The visible names but the book lock file, which a door killed early
// has not made yet.
Names visible_files(const std::string& dir) {
    Names v;
    for (const std::string& n : visible(names_in(dir)))
        if (n != "PELVANE.LCK") v.push_back(n);
    return v;
}

struct Outcome {
    int old_file = 0, new_file = 0, missing = 0;
    int cut_mid_write = 0;   // runs that left a temporary: killed inside the write
};

// After a kill: at most the one temporary of the writer just killed in
// each folder.  When there is one, `next_writer` runs a writer of the same
// file to its end (checking its file whole); it leaves no temporary at all.
void next_writer_clears(const Names& dirs, const std::function<void()>& next_writer, Outcome& o) {
    bool left = false;
    for (const std::string& d : dirs) {
        Names t = temporaries(d);
        EXPECT_LE(t.size(), 1u) << "temporaries pile up in " << d;
        left = left || !t.empty();
    }
    if (!left) return;
    o.cut_mid_write++;
    next_writer();
    // A writer over a missing target keeps a synced temporary it was not
    // built from (it may be a whole book no reader restored); with the
    // target in place the writer after it clears it.
    bool synced_left = false;
    for (const std::string& d : dirs)
        for (const std::string& t : temporaries(d))
            synced_left = synced_left || (t.size() > 4 && t.substr(t.size() - 4) == ".new");
    if (synced_left) next_writer();
    for (const std::string& d : dirs) EXPECT_EQ(temporaries(d), Names{}) << "left after the next writer in " << d;
}

// One visit of the door killed after `delay_us` past the moment `ready`
// (which may type keys and wait for output) returns.
struct KilledVisit {
    BbsTree tree{fault_tree_options()};
    std::vector<std::string> args = {"EMAIL"};

    bool run(long delay_us, const std::function<void(Victim&)>& ready) {
        Victim door(tree.door_path(), args, tree.door_dir(), {{"SBBSNODE", tree.node_dir()}});
        ready(door);
        return door.kill_after(delay_us);
    }
};

const std::string kQuitScript =
    "print \"\\1h\\1r\\r\\nYou chose not to send mail...\\1n\\r\\n\\r\\n@PAUSE@\"\r\n";

// The visit adds an entry and quits: the new book has it first.
const char kAddAndQuit[] = "Aadded@node.example\r\r\rQ";
std::string with_added(const std::vector<std::pair<std::string, std::string>>& entries) {
    auto v = entries;
    v.insert(v.begin(), {"added@node.example", "None"});
    return book_file(v);
}

// A visit let finish that quits at once: it writes the book back as it
// found it, and the Quit script.
void quit_visit(const BbsTree& t, const std::string& keys = "Q") {
    const std::string before = t.door_file("PV12.ADD");
    RunSpec s;
    s.keys = keys;
    EXPECT_EQ(run_door(t, s).exit_code, 0);
    if (!before.empty()) {
        EXPECT_EQ(t.door_file("PV12.ADD"), before);
    }
    EXPECT_EQ(read_left(t.exec_dir(), "pelv1.src"), kQuitScript);
}

// next_keys: the keys of the next visit, a quit that gets to its write-back.
void check_visit_files(const BbsTree& t, const std::string& old_book, const std::string& new_book, Outcome& o,
                       const std::string& next_keys = "Q") {
    std::string book = t.door_file("PV12.ADD");
    EXPECT_TRUE(book == old_book || book == new_book) << "book of " << book.size() << " bytes";
    (book == old_book ? o.old_file : o.new_file)++;
    EXPECT_EQ(visible_files(t.door_dir()), (Names{"PV12.ADD", "pelvane", "pelvane.cfg"}));
    expect_only_temporaries(t.door_dir(), {"PV12.ADD"});
    std::string script = read_left(t.exec_dir(), "pelv1.src");
    EXPECT_TRUE(script.empty() || script == kQuitScript) << script;
    for (const std::string& n : visible(names_in(t.exec_dir())))
        EXPECT_TRUE(n == "baja" || n.compare(0, 6, "pelv1.") == 0) << "stray " << n;
    expect_only_temporaries(t.exec_dir(), {"pelv1.src"});
    next_writer_clears({t.door_dir(), t.exec_dir()}, [&] { quit_visit(t, next_keys); }, o);
}

// What a killed run left hidden stays: the next runs must clear it.
void reset_visit_files(BbsTree& t, const std::string& book) {
    t.write_door_file("PV12.ADD", book);
    fs::remove(t.exec_dir() + "pelv1.src");
    fs::remove(t.exec_dir() + "pelv1.bin");
}

TEST(Killed, AnywhereInAVisit) {
    KilledVisit v;
    v.tree.write_config(fault_config);
    const auto entries = many_entries(3000);
    const std::string old_book = book_file(entries), new_book = with_added(entries);
    Outcome o;
    int runs = sweep_kills(
        [&](long delay) {
            reset_visit_files(v.tree, old_book);
            bool finished = v.run(delay, [](Victim& door) { door.type(kAddAndQuit); });
            check_visit_files(v.tree, old_book, new_book, o);
            return finished;
        },
        200);
    ASSERT_GT(runs, 0) << "the visit never finished before the kill";
    EXPECT_EQ(v.tree.door_file("PV12.ADD"), new_book) << "the run that finished wrote the new book";
    RecordProperty("runs", runs);
    RecordProperty("old_book", o.old_file);
    RecordProperty("new_book", o.new_file);
    RecordProperty("cut_mid_write", o.cut_mid_write);
}

TEST(Killed, WhileTheBookIsWrittenBack) {
    KilledVisit v;
    v.tree.write_config(fault_config);
    // A compiler that fails makes the door pause just before the write-back.
    install_compiler_script(v.tree, "exit 1\n");
    const auto entries = many_entries(20000);
    const std::string old_book = book_file(entries), new_book = with_added(entries);
    Outcome o;
    int runs = sweep_kills(
        [&](long delay) {
            reset_visit_files(v.tree, old_book);
            bool finished = v.run(delay, [](Victim& door) {
                door.type(kAddAndQuit);
                ASSERT_TRUE(door.wait_for("There probably isn't enough memory left..\r\n[Hit a key] "))
                    << door.output();
                door.type("\r");
            });
            // The failing compiler pauses the next visit too.
            check_visit_files(v.tree, old_book, new_book, o, "Q\r");
            return finished;
        },
        100);
    ASSERT_GT(runs, 0);
    EXPECT_EQ(v.tree.door_file("PV12.ADD"), new_book);
    RecordProperty("runs", runs);
    RecordProperty("old_book", o.old_file);
    RecordProperty("new_book", o.new_file);
    RecordProperty("cut_mid_write", o.cut_mid_write);
}

TEST(Killed, WhileANewBookIsMade) {
    KilledVisit v;
    v.tree.write_config(fault_config);
    std::string dat;
    for (auto& [address, note] : many_entries(20000)) dat += address + "\n" + note + "\n";
    v.tree.write_door_file("ADDRESS.DAT", dat);
    std::string made = "Test Caller\r\n";
    for (char c : dat) made += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Outcome o;
    int runs = sweep_kills(
        [&](long delay) {
            fs::remove(v.tree.door_dir() + "PV12.ADD");
            bool finished = v.run(delay, [](Victim& door) {
                ASSERT_TRUE(door.wait_for("Creating new Address Book file for you.\r\n[Hit a key] "))
                    << door.output();
                door.type("\rQ");
            });
            std::string book = v.tree.door_file("PV12.ADD");
            bool there = BbsTree::exists(v.tree.door_dir() + "PV12.ADD");
            EXPECT_TRUE(!there || book == made) << "book of " << book.size() << " bytes";
            (there ? o.new_file : o.missing)++;
            Names want = {"ADDRESS.DAT", "pelvane", "pelvane.cfg"};
            if (there) want.insert(want.begin() + 1, "PV12.ADD");
            EXPECT_EQ(visible_files(v.tree.door_dir()), want);
            expect_only_temporaries(v.tree.door_dir(), {"PV12.ADD"});
            next_writer_clears({v.tree.door_dir()},
                               [&] {
                                   // Without a book the visit makes it anew.
                                   quit_visit(v.tree, there ? "Q" : "\rQ");
                                   EXPECT_EQ(v.tree.door_file("PV12.ADD"), made);
                               },
                               o);
            return finished;
        },
        100);
    ASSERT_GT(runs, 0);
    EXPECT_EQ(v.tree.door_file("PV12.ADD"), made);
    RecordProperty("runs", runs);
    RecordProperty("no_book", o.missing);
    RecordProperty("new_book", o.new_file);
    RecordProperty("cut_mid_write", o.cut_mid_write);
}

TEST(Killed, WhileTheConfigurationIsSaved) {
    KilledVisit v;
    v.args = {"CONFIG"};
    const std::string before = "SysopName Old Sysop\r\nSystemName Old Board\r\n";
    // The file this save writes, from a run that is let finish.
    RunSpec s;
    s.args = {"CONFIG"};
    s.keys = "QY";
    v.tree.write_config(before);
    ASSERT_EQ(run_door(v.tree, s).exit_code, 0);
    const std::string after = BbsTree::read_file(v.tree.config_path());
    ASSERT_NE(after, before);
    Outcome o;
    int runs = sweep_kills(
        [&](long delay) {
            v.tree.write_config(before);
            bool finished = v.run(delay, [](Victim& editor) {
                editor.type("Q");
                ASSERT_TRUE(editor.wait_for("Save any changes")) << editor.output();
                editor.type("Y");
            });
            std::string now = BbsTree::read_file(v.tree.config_path());
            EXPECT_TRUE(now == before || now == after) << now;
            (now == before ? o.old_file : o.new_file)++;
            EXPECT_EQ(visible(names_in(v.tree.door_dir())), (Names{"pelvane", "pelvane.cfg"}));
            expect_only_temporaries(v.tree.door_dir(), {"pelvane.cfg"});
            next_writer_clears({v.tree.door_dir()},
                               [&] {
                                   EXPECT_EQ(run_door(v.tree, s).exit_code, 0);
                                   EXPECT_EQ(BbsTree::read_file(v.tree.config_path()), after);
                               },
                               o);
            return finished;
        },
        50);
    ASSERT_GT(runs, 0);
    RecordProperty("runs", runs);
    RecordProperty("old_file", o.old_file);
    RecordProperty("new_file", o.new_file);
    RecordProperty("cut_mid_write", o.cut_mid_write);
}

TEST(Killed, WhileConverting) {
    ScratchDir dir;
    const int users = 100;
    std::vector<std::string> made(users);
    for (int n = 0; n < users; n++) {
        std::string old = "Owner " + std::to_string(n) + "\r\n";
        made[n] = old;
        for (auto& e : many_entries(30)) {
            old += e.first + "\r\n";
            made[n] += e.first + "\r\nNone\r\n";
        }
        write_bytes(dir / ("USER" + std::to_string(n) + ".ADD"), old);
    }
    Outcome o;
    int runs = sweep_kills(
        [&](long delay) {
            for (const std::string& n : names_in(dir.path()))
                if (n.compare(0, 2, "PV") == 0) fs::remove(dir / n);
            Victim cnv(bin_path("pelvcnv"), {std::to_string(users - 1)}, dir.path());
            bool finished = cnv.kill_after(delay);
            Names targets;
            for (int n = 0; n < users; n++) {
                std::string name = "PV" + std::to_string(n) + ".ADD";
                targets.push_back(name);
                if (exists(dir / name)) {
                    EXPECT_EQ(read_bytes(dir / name), made[n]) << name;
                }
            }
            for (const std::string& n : visible_files(dir.path()))
                EXPECT_TRUE(n.compare(0, 4, "USER") == 0 || n.compare(0, 2, "PV") == 0) << "stray " << n;
            expect_only_temporaries(dir.path() + "/", targets);
            next_writer_clears({dir.path() + "/"},
                               [&] {
                                   RunSpec s;
                                   s.args = {std::to_string(users - 1)};
                                   s.cwd = dir.path();
                                   EXPECT_EQ(run_program(bin_path("pelvcnv"), s).exit_code, 0);
                                   for (int n = 0; n < users; n++)
                                       EXPECT_EQ(read_bytes(dir / ("PV" + std::to_string(n) + ".ADD")), made[n]);
                               },
                               o);
            return finished;
        },
        100);
    ASSERT_GT(runs, 0);
    RecordProperty("runs", runs);
    RecordProperty("cut_mid_write", o.cut_mid_write);
}

}  // namespace
