// Crash states: the file operations of a book write-back, a configuration
// save, a converter run, a node message sent and a long take are recorded,
// every state a crash may leave is rebuilt, and each is judged: a book or
// configuration is its old or its new whole content (a rename cut in two
// comes back whole at the next read), a message that is announced is whole
// in its file, and no message is lost unseen.
//
// The same operations without the syncs of message files, and the states
// read without restoring a cut rename, are what the code did before those
// were added: the judge must find unsafe states there, or it judges
// nothing.
//
// What stays inherent in the file formats: a crash while the rest of a
// file is moved to the front can show some messages twice at the seam, and
// a crash between cutting a file and the caller seeing the look loses that
// look (one look at most).  The judges allow exactly that.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>

#include "doorkit/kit.h"
#include "mylibs/msgfiles.h"
#include "pelvane/book_internal.h"
#include "pelvcnv/convert.h"
#include "tests/crash/crash_fixture.h"
#include "tests/support/node_session.h"

namespace {

namespace fs = std::filesystem;
using crash::Named;
using crash::Recording;
using crash::State;

// A judge looks at a state laid out in a folder: "" when it is safe, else
// what is wrong.
using Judge = std::function<std::string(const std::string& dir, bool restore)>;

struct Count {
    size_t states = 0, unsafe = 0;
    std::string first;
};

Count judge_all(const Recording& r, const Judge& judge, bool restore, const std::string& scratch) {
    Count c;
    for (const Named& s : crash::crash_states(r)) {
        crash::lay_out(s.files, scratch);
        std::string wrong = judge(scratch, restore);
        c.states++;
        if (!wrong.empty()) {
            if (c.unsafe++ == 0) c.first = s.what + ": " + wrong;
        }
    }
    fs::remove_all(scratch);
    return c;
}

std::string read(const std::string& path) { return bbsfix::BbsTree::read_file(path); }

std::set<std::string> lines_of(const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.insert(l);
    return out;
}

// The file at `rel` as the next reader finds it (a cut rename restored by
// `whole` when restore), among `allowed` contents ("\x01missing" for none).
std::string replaced_file(const std::string& dir, const std::string& rel, bool restore,
                          bool (*whole)(const char*), const std::vector<std::string>& allowed) {
    const std::string path = dir + "/" + rel;
    if (restore && !bbsfix::BbsTree::exists(path)) host_restore_replaced(path.c_str(), whole);
    std::string now = bbsfix::BbsTree::exists(path) ? read(path) : "\x01missing";
    for (const std::string& a : allowed)
        if (now == a) return "";
    return rel + " is neither its old nor its new content";
}

bool whole_book(const char* path) {
    long n = host_whole_lines(path, 1 << 24);
    return n >= 1 && n % 2 == 1;
}

class CrashStates : public NodeSessionTest {
public:
    void dump(const Recording& r) {
        if (!getenv("PELV_CRASH_OPS")) return;
        static const char* const kinds[] = {"create", "write", "truncate", "sync", "syncdir", "rename", "unlink"};
        for (const crash::Op& op : r.ops)
            std::cout << "  " << kinds[op.kind] << " ino " << op.ino << " " << op.path << " " << op.to << " @" << op.offset
                      << " +" << op.data.size() << "\n";
    }
    void report(const char* workload, const Count& before, const Count& after) {
        std::cout << "crash states, " << workload << ": " << after.states << " checked; unsafe before "
                  << before.unsafe << " of " << before.states << ", after " << after.unsafe << "\n";
        EXPECT_EQ(after.unsafe, 0u) << after.first;
        EXPECT_GT(before.unsafe, 0u) << "the judge finds nothing in the old behaviour";
    }
    std::string scratch() { return tree->root() + "crash-scratch"; }

    // Runs work with the door folder as the working directory.
    void in_door_dir(const std::function<void()>& work) {
        const fs::path was = fs::current_path();
        fs::create_directories(door());
        fs::current_path(door());
        work();
        fs::current_path(was);
    }
    std::string door() {
        fs::create_directories(tree->root() + "door");
        return tree->root() + "door";
    }
};

TEST_F(CrashStates, BookWriteBack) {
    const std::string old_book = "Bob Baker\r\nold@example.org\r\nOld\r\n";
    bbsfix::BbsTree::write_file(door() + "/PV2.ADD", old_book);
    // The visit loaded the old book and replaced its entry with a new one.
    in_door_dir([] { book_read_copy("PV2.ADD", book_loaded); });
    AddressEntry* e = book_entry_alloc();
    copy_field(e->address, "new@example.org");
    copy_field(e->note, "New");
    head = e;
    Recording r;
    in_door_dir([&] { r = crash::record(door(), [] { ASSERT_EQ(write_user(), 0); }); });
    head = nullptr;
    book_entry_free(e);
    book_loaded = BookCopy{};
    const std::string new_book = "Bob Baker\r\nnew@example.org\r\nNew\r\n";
    ASSERT_EQ(read(door() + "/PV2.ADD"), new_book);
    Judge judge = [&](const std::string& dir, bool restore) {
        return replaced_file(dir, "PV2.ADD", restore, whole_book, {old_book, new_book});
    };
    dump(r);
    report("book write-back", judge_all(r, judge, false, scratch()), judge_all(r, judge, true, scratch()));
}

TEST_F(CrashStates, ConfigurationSave) {
    const std::string old_cfg = "SysopName Old Sysop\r\nBBSName Old BBS\r\n";
    bbsfix::BbsTree::write_file(door() + "/PELVANE.CFG", old_cfg);
    // The configuration editor's writer, with the lines it writes.
    Recording r = crash::record(door(), [&] {
        HostTextOut out;
        ASSERT_TRUE(out.open((door() + "/PELVANE.CFG").c_str()));
        out.put("SysopName New Sysop\nBBSName New BBS\n");
        ASSERT_TRUE(out.commit());
    });
    const std::string new_cfg = "SysopName New Sysop\r\nBBSName New BBS\r\n";
    Judge judge = [&](const std::string& dir, bool restore) {
        return replaced_file(dir, "PELVANE.CFG", restore, kit_config_file_whole, {old_cfg, new_cfg});
    };
    report("configuration save", judge_all(r, judge, false, scratch()), judge_all(r, judge, true, scratch()));
}

TEST_F(CrashStates, ConverterRun) {
    bbsfix::BbsTree::write_file(door() + "/USER3.ADD", "Carol Cole\r\nthird@example.org\r\n");
    const std::string old_book = "Carol Cole\r\nold@example.org\r\nOld\r\n";
    bbsfix::BbsTree::write_file(door() + "/PV3.ADD", old_book);
    Recording r;
    testing::internal::CaptureStdout();
    in_door_dir([&] {
        cnv_reset();
        r = crash::record(door(), [] { cnv_run(3); });
    });
    testing::internal::GetCapturedStdout();
    const std::string new_book = "Carol Cole\r\nthird@example.org\r\nNone\r\n";
    ASSERT_EQ(read(door() + "/PV3.ADD"), new_book);
    Judge judge = [&](const std::string& dir, bool restore) {
        return replaced_file(dir, "PV3.ADD", restore, whole_book, {old_book, new_book});
    };
    report("converter run", judge_all(r, judge, false, scratch()), judge_all(r, judge, true, scratch()));
}

// A node record's flags, from the bytes of NODE.DAB (15-byte records).
uint16_t flags_in(const std::string& node_dab, int node) {
    size_t at = static_cast<size_t>(node - 1) * 15 + 7;
    if (node_dab.size() < at + 2) return 0;
    return static_cast<uint16_t>(static_cast<unsigned char>(node_dab[at]) |
                                 static_cast<unsigned char>(node_dab[at + 1]) << 8);
}

std::string rel(const std::string& root, const std::string& path) {
    return fs::relative(path, root).string();
}

TEST_F(CrashStates, NodeMessageSent) {
    use(3, 3, 1, 0);
    const std::string text = "\aNode  2: Bob Baker sent you a message:\r\nhello there\r\n";
    bbsfix::BbsTree::write_file(tree->node_msg_path(3), "\aan earlier message\r\n");
    Recording r = crash::record(tree->root(), [&] { putnmsg(3, text.c_str()); });
    ASSERT_NE(flags_of(3) & NF_NODE_MSG, 0);
    const std::string dab = rel(r.root, tree->node_dab_path()), msg = rel(r.root, tree->node_msg_path(3));
    Judge judge = [&](const std::string& dir, bool) -> std::string {
        if (!(flags_in(read(dir + "/" + dab), 3) & NF_NODE_MSG)) return "";
        std::string m = read(dir + "/" + msg);
        return m.find(text) != std::string::npos ? "" : "the flag is on disk without its whole message";
    };
    Recording before = crash::without_syncs(r, {".msg"});
    report("node message sent", judge_all(before, judge, false, scratch()), judge_all(r, judge, false, scratch()));
}

TEST_F(CrashStates, LongTake) {
    std::string file;
    for (int n = 1; file.size() < 200000; n++) file += "Message " + std::to_string(n) + " of the flood\r\n";
    use(2, 2, 1, NF_USER_MSG);
    bbsfix::BbsTree::write_file(tree->user_msg_path(2), file);
    Recording r = crash::record(tree->root(), [&] { getsmsg(2); });
    out();
    const std::string msg = rel(r.root, tree->user_msg_path(2));
    const std::string rest = read(tree->user_msg_path(2));
    ASSERT_FALSE(rest.empty());
    ASSERT_LT(rest.size(), file.size());
    const std::set<std::string> unseen = lines_of(rest);
    // The look itself counts as shown once the file is cut (the window
    // between the cut and the caller seeing it is inherent); every message
    // after it must be whole in the file.
    Judge judge = [&](const std::string& dir, bool) -> std::string {
        const std::set<std::string> there = lines_of(read(dir + "/" + msg));
        for (const std::string& l : unseen)
            if (!there.count(l)) return "message lost unseen: " + l;
        return "";
    };
    Recording before = crash::without_syncs(r, {".msg"});
    dump(r);
    report("long take", judge_all(before, judge, false, scratch()), judge_all(r, judge, false, scratch()));
}

}  // namespace
