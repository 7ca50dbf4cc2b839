// The whole-file writer and the buffered reader, with faults injected
// through the system-call table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "tests/host/host_fixture.h"

using hosttest::ScratchDir;
using hosttest::SysGuard;

namespace {

// One injected fault: the nth call (1-based) of one kind fails with err.
enum class Call { Write, Fsync, Rename, Close, Open };
struct Fault {
    Call call;
    int nth;
    int err;
};
// Shared by the five bad_ functions below. Only calls of the chosen kind count; the others go
// straight to the real call.
Fault g_fault;
// Stops counting at nth, so the fault strikes once. With nth 3, calls 1 and 2 pass, call 3 fails,
// and call 4 passes with g_calls still 3.
int g_calls;

// Counts calls up to the faulty one, so g_calls == nth tells it was reached.
bool hit(Call c) { return g_fault.call == c && g_calls < g_fault.nth && ++g_calls == g_fault.nth; }

// The faulty call fails before the real one is made, so none of its bytes reach the file.
ssize_t bad_write(int fd, const void* b, size_t n) {
    if (hit(Call::Write)) {
        errno = g_fault.err;
        return -1;
    }
    return host_sys_real.write(fd, b, n);
}
int bad_fsync(int fd) {
    if (hit(Call::Fsync)) {
        errno = g_fault.err;
        return -1;
    }
    return host_sys_real.fsync(fd);
}
int bad_rename(const char* a, const char* b) {
    if (hit(Call::Rename)) {
        errno = g_fault.err;
        return -1;
    }
    return host_sys_real.rename(a, b);
}
int bad_close(int fd) {
    if (hit(Call::Close)) {
        host_sys_real.close(fd);  // the descriptor is gone either way
        // Set after the real close, which may change errno itself.
        errno = g_fault.err;
        return -1;
    }
    return host_sys_real.close(fd);
}
int bad_open(const char* p, int f, mode_t m) {
    if (hit(Call::Open)) {
        errno = g_fault.err;
        return -1;
    }
    return host_sys_real.open(p, f, m);
}

// Starts the count from zero, so nth is relative to the moment of installing: a test that installs
// after open() does not count the calls open() made. The table stays changed until the caller puts
// it back.
void install(const Fault& f) {
    g_fault = f;
    g_calls = 0;
    host_sys.write = bad_write;
    host_sys.fsync = bad_fsync;
    host_sys.rename = bad_rename;
    host_sys.close = bad_close;
    host_sys.open = bad_open;
}

// Enough text for several buffer flushes.
std::string big_text() {
    // Comes to 50,890 bytes, or 52,890 once each of the 2000 line feeds has its carriage return.
    std::string s;
    for (int i = 0; i < 2000; i++) s += "line " + std::to_string(i) + " of the new book\n";
    return s;
}

// The form put() is expected to leave on disk: "a\nb" becomes "a\r\nb". A carriage return already
// present would be doubled, so pass text with bare line feeds.
std::string crlf(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '\n') o += '\r';
        o += c;
    }
    return o;
}

TEST(TextOut, WritesCrLfAndLeavesNoTemporary) {
    ScratchDir dir;
    HostTextOut out;
    ASSERT_TRUE(out.open((dir / "PV12.ADD").c_str()));
    out.put("alice@example.org\nnote\n");
    // Raw bytes keep their bare line feed, where put() adds a carriage return. The unended "tail"
    // after it shows that commit adds no line end.
    out.put_raw("raw\n", 4);
    out.put("tail");
    EXPECT_TRUE(out.commit());
    EXPECT_EQ(dir.read("PV12.ADD"), "alice@example.org\r\nnote\r\nraw\ntail");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"PV12.ADD"}));
    EXPECT_FALSE(out.commit()) << "a second commit has nothing to commit";
}

int g_fsyncs;
int counting_fsync(int fd) {
    g_fsyncs++;
    return host_sys_real.fsync(fd);
}

// A file made anew on every use skips the syncs; everything else syncs the
// file before the rename and the folder after it.
TEST(TextOut, SyncsOnlyWhenAskedToLast) {
    const struct { HostDurability how; int syncs; } cases[] = {
        {HostDurability::Synced, 2},
        {HostDurability::Unsynced, 0},
    };
    for (auto& c : cases) {
        ScratchDir dir;
        g_fsyncs = 0;
        // Hooked before open() so that the count covers the whole path from opening to commit.
        host_sys.fsync = counting_fsync;
        HostTextOut out;
        ASSERT_TRUE(out.open((dir / "pelv3.src").c_str()));
        out.put("MAIL_SEND_NETMAIL\n");
        EXPECT_TRUE(out.commit(c.how));
        host_sys = host_sys_real;
        EXPECT_EQ(g_fsyncs, c.syncs);
        EXPECT_EQ(dir.read("pelv3.src"), "MAIL_SEND_NETMAIL\r\n");
        EXPECT_EQ(dir.names(), (std::set<std::string>{"pelv3.src"}));
    }
}

TEST(TextOut, RelativeNameInTheWorkingDirectory) {
    ScratchDir dir;
    dir.write("pv3.add", "old");
    char cwd[4096];
    ASSERT_EQ(host_getcwd(cwd, sizeof cwd), 0);
    ASSERT_EQ(host_chdir(dir.path().c_str()), 0);
    HostTextOut out;
    // The results are kept and checked only after the folder is changed back. A failing ASSERT
    // here would leave the test at once, with the process still in the scratch folder.
    bool opened = out.open("PV3.ADD");
    out.put("x\n");
    bool committed = out.commit();
    ASSERT_EQ(host_chdir(cwd), 0);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(committed);
    // The file keeps the spelling it had on disk, pv3.add, though PV3.ADD was asked for.
    EXPECT_EQ(dir.read("pv3.add"), "x\r\n");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"pv3.add"}));
}

TEST(TextOut, LargeTextIsWhole) {
    ScratchDir dir;
    HostTextOut out;
    ASSERT_TRUE(out.open((dir / "big.txt").c_str()));
    std::string t = big_text();
    out.put(t.c_str());
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(dir.read("big.txt"), crlf(t));
}

TEST(TextOut, ReplacesTheFileFoundInAnotherCaseAndKeepsItsMode) {
    ScratchDir dir;
    dir.mkdir("EXEC");
    dir.write("EXEC/PELV3.SRC", "old");
    chmod((dir / "EXEC/PELV3.SRC").c_str(), 0640);
    HostTextOut out;
    ASSERT_TRUE(out.open((dir / "exec/pelv3.src").c_str()));
    // After open(), path() gives the name as found on disk, for the folder as well as the file.
    EXPECT_EQ(std::string(out.path()), dir / "EXEC/PELV3.SRC");
    out.put("new\n");
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(dir.names("EXEC"), (std::set<std::string>{"PELV3.SRC"}));
    EXPECT_EQ(dir.read("EXEC/PELV3.SRC"), "new\r\n");
    struct stat st;
    ASSERT_EQ(stat((dir / "EXEC/PELV3.SRC").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions, so a regular file's 0100640
    // compares as 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A file in a BBS directory is named by the writer's one look-up as
// host_bbs_name names it: the file already there in any letter case
// (another program's, made just before) is replaced in its own case, with
// no twin beside it; a missing one is made in lower case.
TEST(TextOut, ABbsNameTakesTheFileThereInAnyCaseElseLowerCase) {
    struct Case {
        const char* there;   // made by a second process just before; "" none
        const char* given;
        const char* want;
    } cases[] = {
        {"", "EXEC/PELV3.SRC", "exec/pelv3.src"},
        {"exec/PELV3.SRC", "EXEC/PELV3.SRC", "exec/PELV3.SRC"},
        {"exec/Pelv3.Src", "exec/PELV3.SRC", "exec/Pelv3.Src"},
        {"exec/pelv3.src", "EXEC/pelv3.src", "exec/pelv3.src"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.mkdir("exec");
        if (*c.there) {
            const std::string cmd = "printf old > '" + (dir / c.there) + "'";
            ASSERT_EQ(system(cmd.c_str()), 0);
        }
        char named[PATH_MAX];
        host_bbs_name((dir / c.given).c_str(), named, sizeof named);
        HostTextOut out;
        ASSERT_TRUE(out.open_bbs((dir / c.given).c_str())) << c.given;
        EXPECT_EQ(std::string(out.path()), dir / c.want) << c.given;
        EXPECT_STREQ(out.path(), named) << c.given;
        out.put("new\n");
        ASSERT_TRUE(out.commit(HostDurability::Unsynced));
        const std::string leaf = std::string(c.want).substr(5);
        EXPECT_EQ(dir.names("exec"), (std::set<std::string>{leaf})) << c.given;
        EXPECT_EQ(dir.read(c.want), "new\r\n") << c.given;
    }
    // A folder of the name is no file to replace: the script is not made,
    // and nothing is left beside the folder.
    ScratchDir dir;
    dir.mkdir("exec");
    dir.mkdir("exec/pelv3.src");
    {
        HostTextOut out;
        EXPECT_FALSE(out.open_bbs((dir / "EXEC/PELV3.SRC").c_str()) && out.commit(HostDurability::Unsynced));
    }
    EXPECT_EQ(dir.names("exec"), (std::set<std::string>{"pelv3.src"}));
}

// A target that is a symbolic link is replaced as a link: what it pointed
// to (another caller's book, a file outside the tree) keeps its bytes.
// Links among the folders stay followed.
TEST(TextOut, ReplacesASymbolicLinkItselfNeverWhatItPointsTo) {
    const struct {
        const char* what;
        const char* link_to;   // relative to the scratch folder; "" dangling
    } cases[] = {
        {"to a file", "real/PV13.ADD"},
        {"dangling", "real/missing.add"},
        {"to a folder", "real"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.mkdir("real");
        dir.write("real/PV13.ADD", "someone else's");
        ASSERT_EQ(symlink((dir / c.link_to).c_str(), (dir / "PV12.ADD").c_str()), 0);
        HostTextOut out;
        ASSERT_TRUE(out.open((dir / "PV12.ADD").c_str()));
        out.put("new\n");
        ASSERT_TRUE(out.commit());
        struct stat st;
        // lstat looks at the name itself. stat would follow a link, and a link to a regular file
        // would then pass the check without having been replaced.
        ASSERT_EQ(lstat((dir / "PV12.ADD").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(dir.read("PV12.ADD"), "new\r\n");
        EXPECT_EQ(dir.read("real/PV13.ADD"), "someone else's");
        // Also shows that in the dangling case the write did not create real/missing.add.
        EXPECT_EQ(dir.names("real"), (std::set<std::string>{"PV13.ADD"}));
    }
    // Here the link is a folder on the way to the target, not the target, so the new file must
    // land in the real folder.
    ScratchDir dir;
    dir.mkdir("real");
    ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "moved").c_str()), 0);
    HostTextOut out;
    ASSERT_TRUE(out.open((dir / "moved/PELVANE.CFG").c_str()));
    out.put("cfg\n");
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(dir.read("real/PELVANE.CFG"), "cfg\r\n") << "a linked folder is followed";
}

TEST(TextOut, WithoutCommitNothingChanges) {
    ScratchDir dir;
    dir.write("book.add", "old book");
    {
        // The inner block ends the writer's life without a commit. Its destructor has to drop the
        // temporary and leave the old book alone.
        HostTextOut out;
        ASSERT_TRUE(out.open((dir / "book.add").c_str()));
        out.put("half a new book");
    }
    EXPECT_EQ(dir.read("book.add"), "old book");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"book.add"}));

    HostTextOut out;
    ASSERT_TRUE(out.open((dir / "new.add").c_str()));
    out.put("x");
    // The explicit way to give up: a commit after it fails, and new.add never appears.
    out.discard();
    EXPECT_FALSE(out.commit());
    EXPECT_EQ(dir.names(), (std::set<std::string>{"book.add"}));
}

TEST(TextOut, CannotOpenWhereNothingCanBeCreated) {
    ScratchDir dir;
    dir.mkdir("adir");
    HostTextOut out;
    EXPECT_FALSE(out.open((dir / "missing/x.txt").c_str()));
    // The target name exists but is a folder, which a file cannot replace.
    EXPECT_FALSE(out.open((dir / "adir").c_str()));
    EXPECT_FALSE(out.ok());
    EXPECT_FALSE(out.commit());
}

// The name becomes the last part of the test's name, so it must be unique and made of letters,
// digits and underscores.
struct FaultCase {
    const char* name;
    Fault fault;
};

// The write numbers depend on how many buffers big_text() fills. If it came to fewer than nine
// writes, last_write_eio would never strike, and the g_calls check in the test would report it.
const FaultCase kFaults[] = {
    {"first_write_enospc", {Call::Write, 1, ENOSPC}},
    {"third_write_enospc", {Call::Write, 3, ENOSPC}},
    {"second_write_efbig", {Call::Write, 2, EFBIG}},
    {"last_write_eio", {Call::Write, 9, EIO}},
    {"fsync_eio", {Call::Fsync, 1, EIO}},
    {"close_eio", {Call::Close, 1, EIO}},
    {"rename_eacces", {Call::Rename, 1, EACCES}},
};

class TextOutFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(TextOutFaults, OldFileStaysByteIdentical) {
    ScratchDir dir;
    const std::string old = "old line 1\r\nold line 2\r\n\x1a";
    dir.write("PV7.ADD", old);
    SysGuard guard;
    HostTextOut out;
    ASSERT_TRUE(out.open((dir / "PV7.ADD").c_str()));
    // Installed after open(), so the first close or write counted is one made by put() or
    // commit().
    install(GetParam().fault);
    std::string t = big_text();  // about nine buffers
    // A write that fails in here gives no result to test. The writer has to remember it until
    // commit() returns false.
    out.put(t.c_str());
    EXPECT_FALSE(out.commit());
    host_sys = guard.saved;
    EXPECT_EQ(g_calls, GetParam().fault.nth) << "the fault was not reached";
    EXPECT_EQ(dir.read("PV7.ADD"), old);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"PV7.ADD"})) << "the temporary must be removed";
}

INSTANTIATE_TEST_SUITE_P(Host, TextOutFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

TEST(TextOut, FailedCreateOfTemporaryIsReported) {
    ScratchDir dir;
    dir.write("a.cfg", "keep");
    SysGuard guard;
    // Installed before open() this time, since the call that must fail is the one creating the
    // temporary.
    install({Call::Open, 1, ENOSPC});
    HostTextOut out;
    EXPECT_FALSE(out.open((dir / "a.cfg").c_str()));
    // Text put into a writer that failed to open must be dropped without making the later commit
    // succeed.
    out.put("x");
    EXPECT_FALSE(out.commit());
    host_sys = guard.saved;
    EXPECT_EQ(dir.read("a.cfg"), "keep");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"a.cfg"}));
}

// Interrupted and short transfers: every call alternates between EINTR,
// a transfer of at most 7 bytes, and a normal call.
int g_turn;
// A writer that gave up on EINTR, or took a short count for the whole buffer, would lose text
// here.
ssize_t choppy_write(int fd, const void* b, size_t n) {
    switch (g_turn++ % 3) {
    case 0: errno = EINTR; return -1;
    case 1: return host_sys_real.write(fd, b, n < 7 ? n : 7);
    default: return host_sys_real.write(fd, b, n);
    }
}
// A short read is not the end of the file; only a read of 0 bytes is. A reader that stopped at 7
// bytes would cut the text.
ssize_t choppy_read(int fd, void* b, size_t n) {
    switch (g_turn++ % 3) {
    case 0: errno = EINTR; return -1;
    case 1: return host_sys_real.read(fd, b, n < 7 ? n : 7);
    default: return host_sys_real.read(fd, b, n);
    }
}
// Fails only while g_turn is 0, so the test must reset it first. Each call also advances the turn
// that choppy_write goes by.
int eintr_once_open(const char* p, int f, mode_t m) {
    if (g_turn++ == 0) {
        errno = EINTR;
        return -1;
    }
    return host_sys_real.open(p, f, m);
}

TEST(InterruptedCalls, WritesAreCarriedOnToTheEnd) {
    ScratchDir dir;
    SysGuard guard;
    g_turn = 0;
    host_sys.write = choppy_write;
    HostTextOut out;
    ASSERT_TRUE(out.open((dir / "t.txt").c_str()));
    std::string t = big_text();
    out.put(t.c_str());
    ASSERT_TRUE(out.commit());
    host_sys = guard.saved;
    EXPECT_EQ(dir.read("t.txt"), crlf(t));

    g_turn = 0;
    host_sys.write = choppy_write;
    host_sys.open = eintr_once_open;
    int h = host_open((dir / "u.txt").c_str(), HOST_WRONLY | HOST_CREAT, HOST_DENY_ALL);
    ASSERT_GE(h, 0);
    // The full count is due even when the transfer takes several system calls.
    EXPECT_EQ(host_write(h, "0123456789abcdef", 16), 16);
    host_close(h);
    host_sys = guard.saved;
    EXPECT_EQ(dir.read("u.txt"), "0123456789abcdef");
}

TEST(InterruptedCalls, ReadsAreCarriedOnToTheEnd) {
    ScratchDir dir;
    std::string t = crlf(big_text());
    dir.write("in.txt", t);
    SysGuard guard;
    g_turn = 0;
    host_sys.read = choppy_read;
    HostTextIn in;
    ASSERT_TRUE(in.open((dir / "IN.TXT").c_str()));
    std::string got;
    // The loop variable is an int because get() returns 0 to 255 for a byte and -1 at the end. The
    // reader changes no line ends, so the carriage returns come through too.
    for (int c; (c = in.get()) >= 0;) got += static_cast<char>(c);
    EXPECT_EQ(got, t);
    EXPECT_EQ(in.get(), -1);

    // The turn is not reset, so this read starts wherever the cycle stands; the full 20 bytes are
    // due at any turn.
    int h = host_open((dir / "in.txt").c_str(), HOST_RDONLY, HOST_DENY_WRITE);
    ASSERT_GE(h, 0);
    char buf[20];
    EXPECT_EQ(host_read(h, buf, sizeof buf), 20);
    EXPECT_EQ(std::string(buf, 20), t.substr(0, 20));
    host_close(h);
}

TEST(TextIn, ReadsBytesAndAdoptsHandles) {
    ScratchDir dir;
    // The length is given because the zero byte would otherwise end the string after three bytes.
    dir.write("drop.dat", std::string("A\r\n\0\xff", 5));
    HostTextIn in;
    EXPECT_FALSE(in.open((dir / "none.dat").c_str()));
    EXPECT_FALSE(in.is_open());
    EXPECT_EQ(in.get(), -1);
    ASSERT_TRUE(in.open((dir / "DROP.DAT").c_str()));
    // A zero byte does not end the reading, and 0xff comes back as 255, distinct from the -1 of
    // the end.
    const int want[] = {'A', '\r', '\n', 0, 0xff, -1};
    for (int w : want) EXPECT_EQ(in.get(), w);
    in.close();

    int h = host_open((dir / "drop.dat").c_str(), HOST_RDONLY, HOST_DENY_WRITE);
    ASSERT_GE(h, 0);
    ASSERT_EQ(host_seek(h, 3, SEEK_SET), 3);
    // An adopted handle is read from its current position: after the seek to 3, only the zero byte
    // and 0xff are left.
    ASSERT_TRUE(in.adopt(h));
    EXPECT_EQ(in.get(), 0);
    EXPECT_EQ(in.get(), 0xff);
    EXPECT_EQ(in.get(), -1);
    in.close();
    EXPECT_EQ(host_close(h), -1) << "the reader closed the handle it owned";
    // The number no longer names an open handle, so adopting it again must fail.
    EXPECT_FALSE(in.adopt(h));
}

// Telling a whole text file from a cut one: only a file whose every line
// has its line end, no NUL byte, within the size given, counts its lines.
TEST(WholeLines, CountsOnlyTextThatEndsWithALineEnd) {
    const struct {
        const char* what;
        std::string text;
        long max_bytes;
        long lines;
    } cases[] = {
        {"lines with LF", "one\ntwo\n", 100, 2},
        {"lines with CR LF", "one\r\ntwo\r\n", 100, 2},
        {"one line end only", "\n", 100, 1},
        {"last line without its line end", "one\ntwo", 100, -1},
        {"one line without its line end", "one", 100, -1},
        {"last line ends in CR alone", "one\ntwo\r", 100, -1},
        {"empty file", "", 100, -1},
        {"a NUL byte", std::string("one\n\0two\n", 9), 100, -1},
        {"exactly the size given", "one\ntwo\n", 8, 2},
        {"longer than the size given", "one\ntwo\n", 7, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("book.add", c.text);
        EXPECT_EQ(host_whole_lines((dir / "book.add").c_str(), c.max_bytes), c.lines);
    }
    ScratchDir dir;
    EXPECT_EQ(host_whole_lines((dir / "none.add").c_str(), 100), -1) << "a missing file";
}

}  // namespace

namespace {

int g_reads;
long g_served, g_fail_from;   // g_fail_from < 0: no fault

// Counts reads; from byte g_fail_from on every read fails with EIO (the
// read before it stops there, as a short read).
ssize_t faulty_read(int fd, void* b, size_t n) {
    g_reads++;
    if (g_fail_from >= 0 && g_served >= g_fail_from) {
        errno = EIO;
        return -1;
    }
    if (g_fail_from >= 0 && static_cast<long>(n) > g_fail_from - g_served) n = static_cast<size_t>(g_fail_from - g_served);
    ssize_t r = host_sys_real.read(fd, b, n);
    if (r > 0) g_served += r;
    return r;
}

}  // namespace

// On a shared volume each read is a round trip: the read that finds the
// end is the last one, however the file's size falls against the reader's
// buffer, and a short read that reaches where the file ended when it was
// opened needs no read after it.  A read that fails after part of the
// file is still a failure, never taken for the end; a file that grew or
// shrank after it was opened is read as it now is.
TEST(TextIn, TheEndCostsNoFurtherReadAndAnErrorIsNoEnd) {
    const struct {
        long size, fail_from;
        int reads;
        long got;
        bool failed;
        long size_when_read;   // -1: as opened
    } cases[] = {
        {0, -1, 1, 0, false, -1},
        {10, -1, 1, 10, false, -1},
        {4096, -1, 2, 4096, false, -1},   // a full buffer: one read more finds the end
        {5000, -1, 2, 5000, false, -1},
        {5000, 10, 3, 10, true, -1},       // EIO after 10 bytes: read again, which fails
        {5000, 4096, 2, 4096, true, -1},
        {10, -1, 1, 30, false, 30},       // grown after the open: what is there now
        {5000, -1, 2, 6000, false, 6000},
        {5000, -1, 2, 100, false, 100},   // cut after the open: its end shows as an empty read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, failing from " + std::to_string(c.fail_from) +
                     ", " + std::to_string(c.size_when_read) + " when read");
        ScratchDir d;
        d.write("f.txt", std::string(static_cast<size_t>(c.size), 'x'));
        HostTextIn in;
        ASSERT_TRUE(in.open((d / "f.txt").c_str()));
        if (c.size_when_read >= 0) {
            // The same file changed in place, as another writer's appends or cut would.
            ASSERT_EQ(::truncate((d / "f.txt").c_str(), 0), 0);
            std::ofstream((d / "f.txt").c_str(), std::ios::binary | std::ios::app)
                << std::string(static_cast<size_t>(c.size_when_read), 'x');
        }
        SysGuard guard;
        host_sys.read = faulty_read;
        g_reads = 0;
        g_served = 0;
        g_fail_from = c.fail_from;
        long got = 0;
        while (in.get() >= 0) got++;
        EXPECT_EQ(got, c.got);
        EXPECT_EQ(in.failed(), c.failed);
        EXPECT_EQ(g_reads, c.reads);
    }
}
