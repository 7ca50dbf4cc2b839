// Look-ups while a HostFolderMemo keeps the folders it read: every answer
// the one a fresh look gives, row for row, also after the host layer's own
// creates, renames and removals; nothing kept beyond the memo, nor across
// a program run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/host/host_fixture.h"

using hosttest::ScratchDir;

namespace {

// Folders as a BBS tree mixes them: every way a name is chosen (as
// written, in lower case, the first case variant in byte order), hidden
// names, links of each kind, a folder and a FIFO where a file is wanted,
// and a killed writer's temporary.
void lay_out(const ScratchDir& d) {
    d.mkdir("exec");
    d.write("exec/baja", "compiler");
    d.write("exec/Mix.dat", "upper");
    d.write("exec/mix.dat", "lower");
    d.write("exec/Pair.dat", "second");
    d.write("exec/PAIR.dat", "first");
    d.write("exec/.hidden", "h");
    d.mkdir("exec/sub.dat");
    d.write("exec/real.dat", "real");
    symlink("real.dat", (d / "exec/link.dat").c_str());
    symlink("sub.dat", (d / "exec/dir.lnk").c_str());
    symlink("nowhere", (d / "exec/gone.dat").c_str());
    d.write("exec/X.dat", "variant");
    symlink("nowhere", (d / "exec/x.dat").c_str());   // the lower-case name, dangling
    mkfifo((d / "exec/fifo.dat").c_str(), 0644);
    d.write("exec/.pelv1.src.99999.0.tmp", "a killed writer's");
    d.mkdir("DATA");
    d.write("DATA/Name.Dat", "name");
}

const char* const kRows[] = {
    // Names chosen as written, in lower case, or as the first variant.
    "exec/baja", "exec/BAJA", "exec/BAJA.EXE", "exec/MIX.DAT", "exec/mix.dat", "exec/Mix.dat", "exec/mIX.dat",
    "exec/Pair.Dat", "exec/pair.dat", "exec/none.dat", "exec/*.DAT", "exec/P*",
    // Hidden names, folders, links, a FIFO.
    "exec/.hidden", "exec/.HIDDEN", "exec/SUB.DAT", "exec/sub.dat/", "exec/LINK.DAT", "exec/Dir.Lnk",
    "exec/GONE.DAT", "exec/X.DAT", "exec/x.dat", "exec/FIFO.DAT",
    // Names the changes below make or remove.
    "exec/PELV1.SRC", "exec/pelv1.bin", "exec/NEW.DAT", "exec/Fresh.dat", "exec/LOST.DAT", "exec/DRAFT.TXT",
    // Folders in another case, and as listings.
    "EXEC/MIX.DAT", "Exec/Pair.Dat", "data/NAME.DAT", "DATA/name.dat", "exec", "EXEC", "exec/", "exec/.", "data",
    // One folder by two paths: through "..", through a link.
    "exec/..", "TOP.TXT", "exec/../TOP.TXT", "exec/dir.lnk/A.TXT", "exec/sub.dat/a.txt",
};

void note_name(const char* name, void* ctx) { *static_cast<std::string*>(ctx) += std::string(name) + ","; }

// Everything the host layer answers of one path, the tree's own path left out.
std::string answers(const ScratchDir& d, const char* row) {
    const std::string p = d / row;
    auto in_tree = [&](const char* out) {
        std::string s = out;
        return s.compare(0, d.path().size(), d.path()) == 0 ? "T" + s.substr(d.path().size()) : s;
    };
    char out[PATH_MAX];
    std::string a = "find=";
    a += host_find(p.c_str(), out, sizeof out) ? in_tree(out) : "-";
    a += " seldom=";
    a += host_find_seldom(p.c_str(), out, sizeof out) ? in_tree(out) : "-";
    a += " dir=" + std::to_string(host_is_dir(p.c_str()));
    a += " size=" + std::to_string(host_file_size(p.c_str()));
    host_bbs_name(p.c_str(), out, sizeof out);
    a += " bbs=" + in_tree(out);
    a += " open=";
    int h = host_open(p.c_str(), HOST_RDONLY, HOST_DENY_NONE);
    if (h >= 0) {
        char buf[64];
        long n = host_read(h, buf, sizeof buf);
        a += n > 0 ? std::string(buf, static_cast<size_t>(n)) : "(empty)";
        host_close(h);
    } else {
        a += "-";
    }
    std::string names;
    a += " list=" + (host_list_dir(p.c_str(), note_name, &names) == 0 ? names : "-1");
    return a;
}

std::vector<std::string> all_answers(const ScratchDir& d) {
    std::vector<std::string> got;
    for (const char* row : kRows) got.push_back(answers(d, row));
    return got;
}

void expect_same(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], want[i]) << kRows[i];
}

TEST(FolderMemo, EveryLookUpAnswersAsWithoutIt) {
    ScratchDir d;
    lay_out(d);
    const std::vector<std::string> fresh = all_answers(d);
    HostFolderMemo memo;
    for (int pass = 0; pass < 2; pass++) {   // the second from what the first kept
        SCOPED_TRACE(pass);
        expect_same(all_answers(d), fresh);
    }
}

// A host-layer change while the memo lives; the tree's path is given.
struct Change {
    const char* what;
    std::function<void(const ScratchDir&)> make;
};

void write_file(const std::string& path, bool bbs, HostDurability durability, const char* text) {
    HostTextOut out;
    ASSERT_TRUE(bbs ? out.open_bbs(path.c_str()) : out.open(path.c_str())) << path;
    out.put(text);
    ASSERT_TRUE(out.commit(durability)) << path;
}

int failing_rename(const char*, const char*) {
    errno = EIO;
    return -1;
}

const Change kChanges[] = {
    {"a new script, renamed into place", [](const ScratchDir& d) {
         write_file(d / "exec/PELV1.SRC", true, HostDurability::Unsynced, "one");
     }},
    {"rewritten synced: renamed twice, a killed writer's temporary removed", [](const ScratchDir& d) {
         write_file(d / "exec/PELV1.SRC", true, HostDurability::Synced, "two");
     }},
    {"renames that fail leave the old file, and no new one", [](const ScratchDir& d) {
         hosttest::SysGuard guard;
         host_sys.rename = failing_rename;
         for (const char* name : {"exec/PELV1.SRC", "exec/LOST.DAT"}) {
             HostTextOut out;
             ASSERT_TRUE(out.open_bbs((d / name).c_str()));
             out.put("lost");
             EXPECT_FALSE(out.commit(HostDurability::Unsynced));
         }
     }},
    {"the lower-case name removed: the other case is found", [](const ScratchDir& d) {
         EXPECT_EQ(host_remove((d / "exec/MIX.DAT").c_str()), 0);
     }},
    {"the first case variant removed: the next one is found", [](const ScratchDir& d) {
         EXPECT_EQ(host_remove((d / "exec/pair.dat").c_str()), 0);
     }},
    {"a file created by an open", [](const ScratchDir& d) {
         int h = host_open((d / "exec/NEW.DAT").c_str(), HOST_RDWR | HOST_CREAT, HOST_DENY_NONE);
         ASSERT_GE(h, 0);
         host_write(h, "new", 3);
         host_close(h);
     }},
    {"an existing file opened to create", [](const ScratchDir& d) {
         int h = host_open((d / "exec/new.dat").c_str(), HOST_RDWR | HOST_CREAT, HOST_DENY_NONE);
         ASSERT_GE(h, 0);
         host_close(h);
     }},
    {"a file written under its own name", [](const ScratchDir& d) {
         write_file(d / "exec/Fresh.dat", false, HostDurability::Unsynced, "fresh");
     }},
    {"a file begun and discarded", [](const ScratchDir& d) {
         HostTextOut out;
         ASSERT_TRUE(out.open((d / "exec/draft.txt").c_str()));
         out.put("draft");
         out.discard();
     }},
    {"a link removed", [](const ScratchDir& d) { EXPECT_EQ(host_remove((d / "exec/x.dat").c_str()), 0); }},
    {"a file written in the folder above exec", [](const ScratchDir& d) {
         write_file(d / "Top.txt", false, HostDurability::Unsynced, "top");
     }},
    {"a file written in a folder a link names", [](const ScratchDir& d) {
         write_file(d / "exec/sub.dat/a.txt", false, HostDurability::Unsynced, "in sub");
     }},
    {"a file in another folder removed", [](const ScratchDir& d) {
         EXPECT_EQ(host_remove((d / "data/name.dat").c_str()), 0);
     }},
};

// The same changes made in two like trees, one with the memo and one
// without: after each, every look-up answers alike.
TEST(FolderMemo, TheHostLayersOwnChangesAreKeptInStep) {
    std::vector<std::vector<std::string>> fresh;
    {
        ScratchDir d;
        lay_out(d);
        for (const Change& c : kChanges) {
            c.make(d);
            fresh.push_back(all_answers(d));
        }
    }
    ScratchDir d;
    lay_out(d);
    HostFolderMemo memo;
    all_answers(d);   // every folder kept before the first change
    for (size_t i = 0; i < std::size(kChanges); i++) {
        SCOPED_TRACE(kChanges[i].what);
        kChanges[i].make(d);
        expect_same(all_answers(d), fresh[i]);
    }
    EXPECT_EQ(d.read("exec/pelv1.src"), "two");
    EXPECT_FALSE(d.exists("exec/.pelv1.src.99999.0.tmp"));
}

// What the memo keeps answers while it lives (another program's new name
// is not seen), and nothing is kept after it ends, nor across a program
// the host layer runs.  An inner memo leaves the outer one's listings.
TEST(FolderMemo, KeptOnlyWhileItLivesAndUntilAProgramRuns) {
    ScratchDir d;
    d.mkdir("exec");
    const std::string want = d / "exec/INTRSBBS.DAT";
    auto make = [&](const char* name) { d.write(std::string("exec/") + name, name); };
    char out[PATH_MAX];
    {
        HostFolderMemo memo;
        EXPECT_FALSE(host_find_seldom(want.c_str(), nullptr, 0));
        make("IntrsBbs.dat");
        EXPECT_FALSE(host_find_seldom(want.c_str(), nullptr, 0)) << "the kept listing answers";
        EXPECT_FALSE(host_find(want.c_str(), nullptr, 0));
        const std::string script = "printf x > '" + (d / "exec/intrsbbs.dat") + "'";
        const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
        ASSERT_EQ(host_run(argv, 10), 0);
        EXPECT_TRUE(host_find_seldom(want.c_str(), out, sizeof out)) << "read again after the program";
        EXPECT_EQ(std::string(out), d / "exec/intrsbbs.dat");
        { HostFolderMemo inner; }
        ASSERT_EQ(unlink((d / "exec/intrsbbs.dat").c_str()), 0);
        EXPECT_TRUE(host_find(want.c_str(), out, sizeof out)) << "still the outer memo's listing";
    }
    EXPECT_TRUE(host_find(want.c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), d / "exec/IntrsBbs.dat") << "looked at afresh once the memo is gone";
}

}  // namespace
