// Folders resolved once: full paths resolved while a HostPathMemo keeps
// the folders on the way, or while a HostFolderHold holds them open, are
// the same as without them, links of every kind included; every host call
// inside a held folder answers as before, and a held folder stays the one
// that was there when it was resolved.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/scratch_files.h"

namespace {

std::string full(const std::string& path) {
    char out[1024];
    return host_fullpath(path.c_str(), out, sizeof out) == 0 ? out : "(failed)";
}

// A small BBS-like tree reached through links of every kind.
struct LinkedTree {
    ScratchDir dir;
    std::string d = dir.path();
    LinkedTree() {
        EXPECT_EQ(system(("mkdir -p " + d + "/real/ctrl " + d + "/real/data/user " + d + "/other/exec").c_str()), 0);
        EXPECT_EQ(symlink((d + "/real").c_str(), (d + "/abs").c_str()), 0);   // absolute
        EXPECT_EQ(symlink("real", (d + "/rel").c_str()), 0);                  // relative
        EXPECT_EQ(symlink("abs", (d + "/chain").c_str()), 0);                 // a link to a link
        EXPECT_EQ(symlink("../other/exec", (d + "/real/exec").c_str()), 0);   // up and over
        EXPECT_EQ(symlink("loop", (d + "/loop").c_str()), 0);                 // never ends
        write_bytes(d + "/real/data/user/name.dat", "Caller\r\n");
    }
};

// Full paths through every kind of link, resolved twice (the second time
// from what the first kept) with the memo alone and with the hold as well.
void resolve_as_without(const LinkedTree& t, bool hold_folders) {
    const std::string& d = t.d;
    const std::vector<std::string> paths = {
        d + "/real/ctrl/", d + "/abs/ctrl/", d + "/rel/data/user/", d + "/chain/exec/", d + "/abs/exec/../ctrl",
        d + "/abs/missing/", d + "/abs/data/user/name.dat", d + "/loop/x", d + "/rel/./ctrl//", d + "/abs/ctrl/..",
        d + "/abs/data/user/name.dat/",
    };
    std::vector<std::string> plain;
    for (const std::string& p : paths) plain.push_back(full(p));
    std::unique_ptr<HostFolderHold> hold;
    if (hold_folders) hold.reset(new HostFolderHold);
    HostPathMemo memo;
    for (int pass = 0; pass < 2; pass++)
        for (size_t i = 0; i < paths.size(); i++) EXPECT_EQ(full(paths[i]), plain[i]) << paths[i] << " pass " << pass;
}

TEST(PathMemo, ResolvesAsWithoutIt) {
    LinkedTree t;
    resolve_as_without(t, false);
}

TEST(FolderHold, FullPathsResolveAsWithoutIt) {
    LinkedTree t;
    resolve_as_without(t, true);
}

// What the door does in its folders: find, open, read, write whole,
// rename, list and remove, each inside a held folder and in one below it.
TEST(FolderHold, CallsInsideAHeldFolderAnswerAsBefore) {
    LinkedTree t;
    HostFolderHold hold;
    const std::string data = full(t.d + "/abs/data/"), exec = full(t.d + "/abs/exec/");
    ASSERT_EQ(data, t.d + "/real/data/");
    ASSERT_EQ(exec, t.d + "/other/exec/");

    char real[1024];
    ASSERT_TRUE(host_find((data + "USER/NAME.DAT").c_str(), real, sizeof real));
    EXPECT_EQ(std::string(real), data + "user/name.dat");
    EXPECT_EQ(host_file_size((data + "USER/NAME.DAT").c_str()), 8);
    EXPECT_TRUE(host_is_dir((data + "USER").c_str()));
    EXPECT_TRUE(host_is_dir(data.c_str()));

    HostTextOut out;
    ASSERT_TRUE(out.open_bbs((exec + "PELV3.SRC").c_str()));
    out.put("print \"x\"\n");
    ASSERT_TRUE(out.commit(HostDurability::Synced));
    EXPECT_EQ(read_bytes(t.d + "/other/exec/pelv3.src"), "print \"x\"\r\n");

    std::vector<std::string> names;
    ASSERT_EQ(host_list_dir(exec.c_str(), [](const char* n, void* v) { static_cast<std::vector<std::string>*>(v)->push_back(n); },
                            &names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"pelv3.src"});

    EXPECT_EQ(host_remove((exec + "PELV3.SRC").c_str()), 0);
    EXPECT_FALSE(exists(t.d + "/other/exec/pelv3.src"));
    EXPECT_NE(host_remove((exec + "PELV3.SRC").c_str()), 0);

    int h = host_open((data + "USER/NAME.DAT").c_str(), HOST_RDONLY, HOST_DENY_WRITE);
    ASSERT_GE(h, 0);
    char buf[16] = {};
    EXPECT_EQ(host_read(h, buf, sizeof buf), 8);
    host_close(h);
}

// The folder stays the one resolved: moved meanwhile, it is followed to
// its new place while the hold lives, and no longer once it has ended.
TEST(FolderHold, AHeldFolderIsTheOneResolved) {
    LinkedTree t;
    const std::string name = t.d + "/real/data/USER/NAME.DAT";
    {
        HostFolderHold hold;
        ASSERT_EQ(full(t.d + "/real/data/"), t.d + "/real/data/");
        ASSERT_EQ(rename((t.d + "/real/data").c_str(), (t.d + "/real/moved").c_str()), 0);
        EXPECT_TRUE(host_find(name.c_str(), nullptr, 0));
    }
    EXPECT_FALSE(host_find(name.c_str(), nullptr, 0));
}

}  // namespace
