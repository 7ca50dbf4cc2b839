// Reading a file that is replaced whole: an open that misses it (as a
// shared file system may show for a moment during another machine's
// rename) is tried again briefly, and a target that a rename cut in two
// left missing is restored from the newest whole temporary of a writer
// that is gone.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "tests/host/host_fixture.h"

using hosttest::Holder;
using hosttest::ScratchDir;

namespace {

using Names = std::set<std::string>;

// Whole when it has an odd number of ended lines (a name and pairs).
bool odd_lines(const char* path) {
    long n = host_whole_lines(path, 1 << 20);
    return n >= 1 && n % 2 == 1;
}

std::string read_all(HostTextIn& in) {
    std::string s;
    for (int c; (c = in.get()) >= 0;) s.push_back(static_cast<char>(c));
    return s;
}

void set_age(const ScratchDir& dir, const std::string& name, long seconds_ago) {
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds_ago;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0);
}

TEST(Replaced, ACutRenameIsRestoredFromTheNewestWholeTemporary) {
    ScratchDir dir;
    dir.write(".PV12.ADD.4242.0.new", "Old Caller\r\nold@example.org\r\nOld\r\n");
    set_age(dir, ".PV12.ADD.4242.0.new", 100);
    dir.write(".PV12.ADD.4243.0.new", "Test Caller\r\nnew@example.org\r\nNew\r\n");
    set_age(dir, ".PV12.ADD.4243.0.new", 50);
    dir.write(".PV12.ADD.4244.0.new", "Test Caller\r\nnew@example.org\r\nNe");   // cut short
    set_age(dir, ".PV12.ADD.4244.0.new", 10);
    // A killed writer's, never synced: it ends at an entry and looks whole,
    // but more entries were still to come.
    dir.write(".PV12.ADD.4246.0.tmp", "Test Caller\r\nnew@example.org\r\nNew\r\n");
    set_age(dir, ".PV12.ADD.4246.0.tmp", 5);
    dir.write(".PV12.ADD.4245.0.new", "Live Writer\r\n");                         // about to be renamed
    Holder live([&] {
        int fd = open((dir / ".PV12.ADD.4245.0.new").c_str(), O_RDONLY);
        return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
    ASSERT_TRUE(live.ok());

    HostTextIn in;
    ASSERT_TRUE(in.open_replaced((dir / "PV12.ADD").c_str(), odd_lines));
    EXPECT_EQ(read_all(in), "Test Caller\r\nnew@example.org\r\nNew\r\n");
    in.close();
    EXPECT_EQ(dir.read("PV12.ADD"), "Test Caller\r\nnew@example.org\r\nNew\r\n");
    EXPECT_TRUE(dir.exists(".PV12.ADD.4245.0.new")) << "a live writer's temporary is never touched";
    EXPECT_FALSE(dir.exists(".PV12.ADD.4242.0.new")) << "an older one goes before the newest is put in place";
    EXPECT_TRUE(dir.exists(".PV12.ADD.4244.0.new")) << "a newer cut one is no older book";

    // The next writer clears what is stale now that the target is there.
    live.release();
    HostTextOut out;
    ASSERT_TRUE(out.open((dir / "PV12.ADD").c_str()));
    out.put("Test Caller\n");
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(dir.names(), (Names{"PV12.ADD"}));
}

TEST(Replaced, NothingIsRestoredBesideAnExistingTargetOrFromACutFile) {
    ScratchDir dir;
    dir.write("PV12.ADD", "Kept\r\n");
    dir.write(".PV12.ADD.4243.0.new", "Test Caller\r\nnew@example.org\r\nNew\r\n");
    EXPECT_EQ(host_restore_replaced((dir / "PV12.ADD").c_str(), odd_lines), 0);
    EXPECT_EQ(dir.read("PV12.ADD"), "Kept\r\n");

    for (const char* name : {".PV12.ADD.4244.0.new", ".PV12.ADD.4244.0.tmp"}) {
        ScratchDir cut;
        // The .new one is cut short; the .tmp one looks whole but was never synced.
        bool synced = std::string(name).find(".new") != std::string::npos;
        cut.write(name, synced ? "Test Caller\r\nnew@example.org\r\n" : "Test Caller\r\nnew@example.org\r\nN\r\n");
        HostTextIn in;
        EXPECT_FALSE(in.open_replaced((cut / "PV12.ADD").c_str(), odd_lines)) << name;
        EXPECT_EQ(cut.names(), (Names{name}));
    }
}

// A temporary with a second name is a file someone else reaches too: it
// is never put in place, and a writer of the missing target leaves it.
TEST(Replaced, ATemporaryWithTwoNamesIsNeverPutInPlace) {
    ScratchDir dir;
    dir.write(".PV12.ADD.4243.0.new", "Test Caller\r\nnew@example.org\r\nNew\r\n");
    ASSERT_EQ(link((dir / ".PV12.ADD.4243.0.new").c_str(), (dir / "other").c_str()), 0);
    HostTextIn in;
    EXPECT_FALSE(in.open_replaced((dir / "PV12.ADD").c_str(), odd_lines));
    HostTextOut out;
    ASSERT_TRUE(out.open((dir / "PV12.ADD").c_str()));
    out.put("Test Caller\n");
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(dir.names(), (Names{"PV12.ADD", "other", ".PV12.ADD.4243.0.new"}));
}

// A writer that finds the target missing keeps the temporaries beside it
// while it writes: should it fail, the whole one is still there.
TEST(Replaced, AWriterOfAMissingTargetKeepsTemporariesUntilItsFileIsInPlace) {
    ScratchDir dir;
    dir.write(".PV12.ADD.4243.0.tmp", "Test Caller\r\n");
    {
        HostTextOut out;
        ASSERT_TRUE(out.open((dir / "PV12.ADD").c_str()));
        out.put("half");
    }
    EXPECT_EQ(dir.names(), (Names{".PV12.ADD.4243.0.tmp"}));
    HostTextOut out;
    ASSERT_TRUE(out.open((dir / "PV12.ADD").c_str()));
    out.put("Test Caller\n");
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(dir.names(), (Names{"PV12.ADD"}));
}

namespace missed {
int left = 0, attempts = 0, error = 0;
std::string name;   // the file whose opens miss
int open(const char* path, int flags, mode_t mode) {
    if (path != name) return host_sys_real.open(path, flags, mode);
    attempts++;
    if (left > 0) {
        left--;
        errno = error;
        return -1;
    }
    return host_sys_real.open(path, flags, mode);
}
}  // namespace missed

// The first opens of a file just replaced on another machine may find it
// missing or stale: the reader tries again briefly instead of reporting it.
TEST(Replaced, AMissedOpenIsTriedAgainBriefly) {
    ScratchDir dir;
    dir.write("PELVANE.CFG", "BBSName Test\r\n");
    const struct {
        int error, misses;
        bool opened;
    } cases[] = {{ESTALE, 1, true}, {ENOENT, 3, true}, {ENOENT, 4, false}, {EACCES, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.error << " " << c.misses);
        missed::left = c.misses;
        missed::attempts = 0;
        missed::error = c.error;
        missed::name = dir / "PELVANE.CFG";
        host_sys.open = missed::open;
        HostTextIn in;
        bool opened = in.open_replaced((dir / "PELVANE.CFG").c_str());
        host_sys = host_sys_real;
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(missed::attempts, c.error == EACCES ? 1 : c.opened ? c.misses + 1 : 4);
        if (opened) {
            EXPECT_EQ(read_all(in), "BBSName Test\r\n");
        }
    }
    // A plain open (a file that is not replaced whole) reports at once.
    missed::left = 1;
    missed::attempts = 0;
    missed::error = ESTALE;
    host_sys.open = missed::open;
    HostTextIn in;
    EXPECT_FALSE(in.open((dir / "PELVANE.CFG").c_str()));
    host_sys = host_sys_real;
    EXPECT_EQ(missed::attempts, 1);
}

}  // namespace
