// The whole-file writer's temporaries: what a killed writer left is cleared
// by the next writer of the same file, a live writer's (held by another
// process) never is, and no ordinary end of a program leaves one.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/host/host_fixture.h"

using hosttest::Holder;
using hosttest::ScratchDir;

namespace {

using Names = std::set<std::string>;

// Runs fn in a child process and returns its exit status (-1: signal).
template <typename Fn>
int in_child(Fn fn) {
    pid_t pid = fork();
    if (pid == 0) {
        fn();
        _exit(99);   // fn is expected to end the process itself
    }
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(Temporaries, NextWriterRemovesWhatKilledWritersLeft) {
    ScratchDir dir;
    dir.write("PV12.ADD", "old");
    // Left by killed writers of this file: any pid, any counter, any case.
    const Names stale = {".PV12.ADD.4242.0.tmp", ".PV12.ADD.1.17.tmp", ".pv12.add.99.3.TMP"};
    // Not temporaries of this file.
    const Names others = {".PV1.ADD.4242.0.tmp",  ".PV12.ADD.x.0.tmp", ".PV12.ADD.7.0.tmpx",
                          ".PV12.ADD.7.tmp",      "PV12.ADD.7.0.tmp",  ".PV12.ADD..0.tmp",
                          ".PV123.ADD.7.0.tmp"};
    for (const std::string& n : stale) dir.write(n, "half a book");
    for (const std::string& n : others) dir.write(n, "someone else's");
    HostTextOut out;
    ASSERT_TRUE(out.open((dir / "PV12.ADD").c_str()));
    out.put("new\n");
    ASSERT_TRUE(out.commit());
    Names want = others;
    want.insert("PV12.ADD");
    EXPECT_EQ(dir.names(), want);
    EXPECT_EQ(dir.read("PV12.ADD"), "new\r\n");
}

TEST(Temporaries, OnlyRegularFilesAreRemoved) {
    ScratchDir dir;
    dir.write("target.txt", "the link's target");
    dir.mkdir(".PV3.ADD.10.0.tmp");
    ASSERT_EQ(symlink((dir / "target.txt").c_str(), (dir / ".PV3.ADD.11.0.tmp").c_str()), 0);
    HostTextOut out;
    ASSERT_TRUE(out.open((dir / "PV3.ADD").c_str()));
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(dir.names(), (Names{".PV3.ADD.10.0.tmp", ".PV3.ADD.11.0.tmp", "PV3.ADD", "target.txt"}));
    EXPECT_EQ(dir.read("target.txt"), "the link's target");
}

// Another process is writing the same file: its temporary stays while
// this writer opens, writes and commits, and that process's own commit
// still puts its file in place afterwards.
TEST(Temporaries, ALiveWritersTemporaryIsNeverRemoved) {
    ScratchDir dir;
    const std::string target = dir / "PELVANE.CFG";
    Holder other([&] {
        static HostTextOut held;   // lives on in the holding child
        if (!held.open(target.c_str())) return false;
        held.put("from the other process\n");
        return true;
    });
    ASSERT_TRUE(other.ok());
    Names before = dir.names();
    ASSERT_EQ(before.size(), 1u);
    const std::string live = *before.begin();

    HostTextOut out;
    ASSERT_TRUE(out.open(target.c_str()));
    out.put("from this process\n");
    ASSERT_TRUE(out.commit());
    EXPECT_TRUE(dir.exists(live)) << "a live writer's temporary was removed";
    EXPECT_EQ(dir.read("PELVANE.CFG"), "from this process\r\n");
}

TEST(Temporaries, EveryOrdinaryEndRemovesLiveTemporaries) {
    const struct {
        const char* name;
        void (*end)();
    } ends[] = {
        {"host_exit", [] { host_exit(3); }},
        {"exit", [] { exit(3); }},
    };
    for (const auto& e : ends) {
        ScratchDir dir;
        dir.write("PV5.ADD", "old");
        const std::string a = dir / "PV5.ADD", b = dir / "pelv2.src";
        int status = in_child([&] {
            host_exit_hook = nullptr;
            HostTextOut* book = new HostTextOut;   // never destroyed: only the exit handler can clean
            HostTextOut* script = new HostTextOut;
            if (!book->open(a.c_str()) || !script->open(b.c_str())) _exit(1);
            book->put("half a book");
            e.end();
        });
        EXPECT_EQ(status, 3) << e.name;
        EXPECT_EQ(dir.names(), (Names{"PV5.ADD"})) << e.name;
        EXPECT_EQ(dir.read("PV5.ADD"), "old") << e.name;
    }
}

// A child forked while a writer is open (to run a program) that ends
// through exit() must not remove the parent's temporary.
TEST(Temporaries, AForkedChildLeavesItsParentsTemporary) {
    ScratchDir dir;
    HostTextOut out;
    ASSERT_TRUE(out.open((dir / "PV8.ADD").c_str()));
    out.put("the parent's book\n");
    EXPECT_EQ(in_child([] { exit(0); }), 0);
    EXPECT_TRUE(out.commit()) << "the parent's temporary went with the child";
    EXPECT_EQ(dir.read("PV8.ADD"), "the parent's book\r\n");
}

}  // namespace
