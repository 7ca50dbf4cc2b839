// Replacing a file whole on Windows: the new text is written beside the
// target and moved over it; a target held open is tried again for a
// while and then left as it was; temporaries are never left behind by an
// ordinary end, a killed writer's are removed by the next writer, and a
// live writer's are never touched.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "tests/windows/win_fixture.h"

namespace {

class Replace : public WinDirTest {
protected:
    // The table of system calls is global, so a replacement left in place would carry over into
    // the next test.
    void TearDown() override { host_sys = host_sys_real; }
    // False means that either the open or the commit failed. In both cases the writer is destroyed
    // on return, so callers can check the folder for leftovers straight away.
    bool write_whole(const std::string& name, const char* text) {
        HostTextOut out;
        if (!out.open(at(name).c_str())) return false;
        out.put(text);
        return out.commit();
    }
};

TEST_F(Replace, CommitReplacesTheFileWithCrLfLinesAndLeavesNothingBeside) {
    put("PV7.ADD", "old\r\n");
    // The target is named in lower case but stored in upper case: the replacement must land on the
    // existing name. Each "\n" is written as "\r\n".
    EXPECT_TRUE(write_whole("pv7.add", "one\ntwo\n"));
    EXPECT_EQ(get("PV7.ADD"), "one\r\ntwo\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"PV7.ADD"}) << "the stored name is kept";
    EXPECT_TRUE(write_whole("NEW.ADD", "x\n"));
    EXPECT_EQ(names(), (std::vector<std::string>{"NEW.ADD", "PV7.ADD"}));
}

TEST_F(Replace, WithoutCommitTheTargetIsUntouchedAndTheTemporaryGone) {
    put("PV7.ADD", "old\r\n");
    {
        // The inner block ends the writer's life without a commit, so its destructor has to remove
        // the temporary before the checks below.
        HostTextOut out;
        ASSERT_TRUE(out.open(at("PV7.ADD").c_str()));
        out.put("half of a book");
        EXPECT_EQ(names().size(), 2u) << "the temporary is beside the target while it is written";
    }
    EXPECT_EQ(get("PV7.ADD"), "old\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"PV7.ADD"});
}

TEST_F(Replace, LiveTemporariesGoAtTheProgramsEnd) {
    put("PV7.ADD", "old\r\n");
    HostTextOut out;
    ASSERT_TRUE(out.open(at("PV7.ADD").c_str()));
    out.put("written when the caller hung up");
    // The handlers run while the writer still exists, as when the program exits without unwinding
    // its stack. The later commit must then fail, since its temporary is gone, and must leave the
    // target alone.
    host_run_exit_handlers();
    EXPECT_EQ(names(), std::vector<std::string>{"PV7.ADD"});
    EXPECT_FALSE(out.commit());
    EXPECT_EQ(get("PV7.ADD"), "old\r\n");
}

TEST_F(Replace, StaleTemporariesOfTheTargetAreRemovedOthersKept) {
    put("PV7.ADD", "old\r\n");
    // A temporary is a dot, the target's name, two numbers and .tmp or .new, in any case. The
    // names to keep each break one part of that: a letter for a number, one number missing,
    // another target, no leading dot, an empty number, a longer ending.
    const char* stale[] = {".PV7.ADD.1234.0.tmp", ".pv7.add.99.17.TMP", ".PV7.ADD.1234.1.new"};
    const char* kept[] = {".PV7.ADD.x.0.tmp", ".PV7.ADD.12.tmp", ".PV8.ADD.1234.0.tmp", "PV7.ADD.1.0.tmp",
                          ".PV7.ADD..0.tmp", ".PV7.ADD.7.0.tmpx"};
    for (const char* n : stale) put(n, "left by a killed writer");
    for (const char* n : kept) put(n, "not a temporary of PV7.ADD");
    // A live writer holds its temporary open sharing nothing.
    put(".PV7.ADD.555.3.tmp", "being written");
    // This name has exactly the stale form; what protects it is the open handle. With a share mode
    // of 0, Windows refuses to delete the file while the handle lives.
    HANDLE live = CreateFileA(at(".PV7.ADD.555.3.tmp").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(live, INVALID_HANDLE_VALUE);

    EXPECT_TRUE(write_whole("PV7.ADD", "new\n"));
    CloseHandle(live);
    // Six near misses, the live temporary and the target make eight names, listed in sorted order
    // for the comparison.
    std::vector<std::string> want = {".PV7.ADD..0.tmp",     ".PV7.ADD.12.tmp",     ".PV7.ADD.555.3.tmp",
                                     ".PV7.ADD.7.0.tmpx",   ".PV7.ADD.x.0.tmp",    ".PV8.ADD.1234.0.tmp",
                                     "PV7.ADD",             "PV7.ADD.1.0.tmp"};
    EXPECT_EQ(names(), want);
    EXPECT_EQ(get("PV7.ADD"), "new\r\n");
}

TEST_F(Replace, TemporaryIsSharedWithNobodyWhileWritten) {
    HostTextOut out;
    ASSERT_TRUE(out.open(at("PV7.ADD").c_str()));
    std::string tmp;
    // The target does not exist yet, so the temporary is the one name in the folder and the loop
    // simply picks it up.
    for (const std::string& n : names()) tmp = n;
    ASSERT_EQ(tmp.rfind(".PV7.ADD.", 0), 0u) << tmp;
    // The open itself shares everything, so a sharing violation can only come from the writer's
    // own handle.
    EXPECT_EQ(CreateFileA(at(tmp).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // This refusal is what lets another writer try to clear old temporaries without removing one
    // in use.
    EXPECT_FALSE(DeleteFileA(at(tmp).c_str()));
    out.put("x");
    EXPECT_TRUE(out.commit());
}

TEST_F(Replace, TargetHeldOpenIsTriedAgainThenLeftAsItWas) {
    put("PV7.ADD", "old\r\n");
    // Even a reader that denies nothing to others stops the file from being replaced. It stays
    // open through all the retries, so the write must give up and clear away its own temporary.
    int reader = host_open(at("PV7.ADD").c_str(), HOST_RDONLY, HOST_DENY_NONE);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(write_whole("PV7.ADD", "new\n"));
    host_close(reader);
    EXPECT_EQ(get("PV7.ADD"), "old\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"PV7.ADD"});
}

TEST_F(Replace, TargetLetGoDuringTheRetriesIsReplaced) {
    put("PV7.ADD", "old\r\n");
    int reader = host_open(at("PV7.ADD").c_str(), HOST_RDONLY, HOST_DENY_NONE);
    ASSERT_GE(reader, 0);
    // The lambda below has to convert to a plain function pointer and so cannot capture; it
    // reaches the counter and the handle through statics. They outlive the test, hence the reset
    // before use.
    static std::atomic<int> moves{0};
    static int held;
    moves = 0;
    held = reader;
    // The reader closes the file after the first refused move.
    host_sys.MoveFileExA = [](const char* from, const char* to, unsigned long flags) -> int {
        // The old value is compared, so the handle is closed during the second call, just before
        // that call goes to the real function. It then succeeds, which is why exactly two calls
        // are expected.
        if (moves++ == 1) host_close(held);
        return host_sys_real.MoveFileExA(from, to, flags);
    };
    EXPECT_TRUE(write_whole("PV7.ADD", "new\n"));
    EXPECT_EQ(moves.load(), 2);
    EXPECT_EQ(get("PV7.ADD"), "new\r\n");
}

// Failures of the system calls, injected: the target always stays whole
// and nothing is left beside it.
TEST_F(Replace, FailedWriteFlushOrMoveKeepsTheOldFile) {
    static int calls;
    const struct {
        const char* what;
        void (*inject)();
    } cases[] = {
        {"write fails (disk full)",
         [] {
             host_sys.WriteFile = [](void*, const void*, unsigned long, unsigned long*) -> int {
                 SetLastError(ERROR_DISK_FULL);
                 return 0;
             };
         }},
        {"flush fails",
         [] {
             // After a failed flush the new text may not be on the disk, so the old file must not
             // be given up for it.
             host_sys.FlushFileBuffers = [](void*) -> int {
                 SetLastError(ERROR_WRITE_FAULT);
                 return 0;
             };
         }},
        {"move into place fails for good",
         [] {
             host_sys.MoveFileExA = [](const char* from, const char* to, unsigned long flags) -> int {
                 // The synced temporary's own rename goes through.
                 if (strstr(to, ".new")) return host_sys_real.MoveFileExA(from, to, flags);
                 // Only moves onto the target get this far; each is counted and refused.
                 calls++;
                 SetLastError(ERROR_ACCESS_DENIED);
                 return 0;
             };
         }},
    };
    put("PV7.ADD", "old\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the real calls, so that one fault at a time is in force; they come
        // back again before the folder is examined.
        host_sys = host_sys_real;
        calls = 0;
        c.inject();
        EXPECT_FALSE(write_whole("PV7.ADD", "new\n"));
        host_sys = host_sys_real;
        EXPECT_EQ(get("PV7.ADD"), "old\r\n");
        EXPECT_EQ(names(), std::vector<std::string>{"PV7.ADD"});
    }
    // The count restarts with each case and only the last one raises it, so 20 is the number of
    // refused moves onto the target, without the temporary's own rename.
    EXPECT_EQ(calls, 20) << "a held target is tried twenty times";
}

TEST_F(Replace, UnsyncedCommitSkipsTheFlush) {
    // The replaced flush reports failure, which would make a synced commit fail as in the test
    // above. The commit below succeeds, so it cannot have relied on a flush.
    host_sys.FlushFileBuffers = [](void*) -> int { return 0; };
    HostTextOut out;
    ASSERT_TRUE(out.open(at("pelv3.src").c_str()));
    out.put("print \"x\"\n");
    EXPECT_TRUE(out.commit(HostDurability::Unsynced));
    EXPECT_EQ(get("pelv3.src"), "print \"x\"\r\n");
}

TEST_F(Replace, FolderIsNeverATarget) {
    CreateDirectoryA(at("PV7.ADD").c_str(), nullptr);
    HostTextOut out;
    // The folder is recognised although the case differs, and the refusal comes at open, before
    // any text is written.
    EXPECT_FALSE(out.open(at("pv7.add").c_str()));
    // A missing parent folder is not created; the open fails instead.
    EXPECT_FALSE(out.open(at("missing\\PV7.ADD").c_str()));
}

}  // namespace
