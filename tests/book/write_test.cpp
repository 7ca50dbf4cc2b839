// Writing the book back: the format, a big book round trip, and that a
// write which fails half-way never costs the caller the old book.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>

#include "tests/book/book_fixture.h"

namespace {

using BookWrite = BookTest;

TEST_F(BookWrite, EmptyBookIsTheNameLineAlone) {
    EXPECT_EQ(write_user(), 0);
    EXPECT_EQ(book_file(), "JOHN DOE\r\n");
}

TEST_F(BookWrite, EntriesInListOrderWithCrLf) {
    // The two blanks after "Fido" must survive the writing, as the loader keeps trailing blanks
    // too.
    fill({{"b@c.org", "Bee"}, {"Jo Ann@1:2/3", "Fido  "}});
    EXPECT_EQ(write_user(), 0);
    EXPECT_EQ(book_file(), crlf_lines({"JOHN DOE", "b@c.org", "Bee", "Jo Ann@1:2/3", "Fido  "}));
    // A successful write says nothing to the caller.
    EXPECT_EQ(term.out, "");
}

TEST_F(BookWrite, AnEmptyNoteIsWrittenAsNoneSoLaterLinesKeepTheirPairs) {
    // A book whose last note is missing, then an entry that sorts after it.
    put_book("JOHN DOE\r\nalpha@bbs\r\n");
    // The file ends after the address, so "alpha@bbs" is loaded with an empty note.
    read_add("NONE");
    add_address("beta@bbs", "second");
    EXPECT_EQ(write_user(), 0);
    book_clear();
    read_add("NONE");
    // The loader skips empty lines. Had the empty note been written as one, "beta@bbs" would have
    // come back as the note of "alpha@bbs", and "second" as an address.
    EXPECT_EQ(entries(), (Entries{{"alpha@bbs", "None"}, {"beta@bbs", "second"}}));
}

// A note of nothing but white space, by the reader's own rule (CR and LF
// too), would be no line when read again and pair every later line wrongly.
TEST_F(BookWrite, AWhiteSpaceNoteIsWrittenAsNone) {
    for (const char* note : {" ", "\t", "\v\f", "\r", "\n", " \r\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(note)));
        book_clear();
        add_address("alpha@bbs", note);
        add_address("beta@bbs", "second");
        EXPECT_EQ(write_user(), 0);
        book_clear();
        read_add("NONE");
        EXPECT_EQ(entries(), (Entries{{"alpha@bbs", "None"}, {"beta@bbs", "second"}}));
    }
}

TEST_F(BookWrite, ExistingBookInOtherLetterCaseIsRewrittenUnderItsName) {
    write_bytes(dir / "Pv12.add", "JOHN DOE\r\nold\r\nnote\r\n");
    read_add("NONE");
    add_address("new", "n");
    EXPECT_EQ(write_user(), 0);
    // One file under the old spelling shows that the book was replaced, not joined by a second one
    // named PV12.ADD.
    EXPECT_EQ(tree(dir.path()), (std::vector<std::string>{"Pv12.add"}));
    EXPECT_EQ(read_bytes(dir / "Pv12.add"), crlf_lines({"JOHN DOE", "new", "n", "old", "note"}));
}

std::string big_book(int n) {
    std::string s = "JOHN DOE\r\n";
    char line[128];
    for (int i = 0; i < n; i++) {
        snprintf(line, sizeof line, "user%05d@site%d.example.org\r\nnote number %d\r\n", i, i % 97, i);
        s += line;
    }
    return s;
}

TEST_F(BookWrite, TenThousandEntriesComeBackUnchanged) {
    std::string original = big_book(10000);
    put_book(original);
    read_add("NONE");
    // Counting in memory first tells entries lost while loading from entries lost while writing.
    size_t n = 0;
    for (const AddressEntry* e = head; e; e = e->next) n++;
    EXPECT_EQ(n, 10000u);
    EXPECT_EQ(write_user(), 0);
    EXPECT_EQ(book_file(), original);
}

// ---- a write that fails: the old book stays whole, the result is non-zero

int writes_left;
// Lets the first writes_left calls through and fails the ones after them: with 3, the fourth call
// reports a full disk. With 0 not even the first byte gets out.
ssize_t write_then_fail(int fd, const void* buf, size_t n) {
    if (writes_left-- <= 0) {
        errno = ENOSPC;
        return -1;
    }
    return host_sys_real.write(fd, buf, n);
}
int fsync_fails(int) {
    errno = EIO;
    return -1;
}
int rename_fails(const char*, const char*) {
    errno = EXDEV;
    return -1;
}
// Refuses only opens that may create a file, so plain reading still works.
int create_fails(const char* path, int flags, mode_t mode) {
    if (flags & O_CREAT) {
        errno = EACCES;
        return -1;
    }
    return host_sys_real.open(path, flags, mode);
}

TEST_F(BookWrite, FailureAnywhereKeepsTheOldBook) {
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; they work
        // through writes_left and host_sys.
        void (*inject)();
    } cases[] = {
        {"disk full at once",
         [] {
             writes_left = 0;
             host_sys.write = write_then_fail;
         }},
        {"disk full half-way",
         [] {
             writes_left = 3;
             host_sys.write = write_then_fail;
         }},
        {"sync fails", [] { host_sys.fsync = fsync_fails; }},
        {"rename fails", [] { host_sys.rename = rename_fails; }},
        {"cannot create", [] { host_sys.open = create_fails; }},
    };
    const std::string old_book = big_book(50);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        book_clear();
        put_book(old_book);
        read_add("NONE");
        // The additions make the new book far bigger than the old one, so a partly written file
        // cannot pass for the old.
        for (int i = 0; i < 2000; i++) add_address(("more" + std::to_string(i)).c_str(), "x");
        term.take_output();
        // Injected only now, so that loading and adding run on the real calls and write_user alone
        // meets the failure.
        c.inject();
        int result = write_user();
        // The real calls must be back before the next case puts its book on disk.
        host_sys = host_sys_real;
        EXPECT_NE(result, 0);
        EXPECT_EQ(book_file(), old_book);
        EXPECT_NE(term.out.find("Failed to open PV12.ADD file."), std::string::npos);
        // No half-written temporary may stay behind, whichever step failed.
        EXPECT_EQ(tree(dir.path()), (std::vector<std::string>{"PV12.ADD"}));
    }
}

// A real file-size limit, in a child process so the limit dies with it.
TEST_F(BookWrite, FileSizeLimitKeepsTheOldBook) {
    const std::string old_book = big_book(50);
    put_book(old_book);
    read_add("NONE");
    for (int i = 0; i < 2000; i++) add_address(("more" + std::to_string(i)).c_str(), "x");
    int status = run_in_child([] {
        // By default this signal ends a process that writes past its limit. Once it is ignored,
        // the write fails with an error that write_user can report.
        signal(SIGXFSZ, SIG_IGN);
        // 2000 added entries of at least 10 bytes each ("more0", "x" and two CR LFs) come to over
        // 20000 bytes, well past 8192.
        struct rlimit lim = {8192, 8192};
        setrlimit(RLIMIT_FSIZE, &lim);
        return write_user() == 0 ? 0 : 3;
    });
    EXPECT_EQ(status, 3);
    EXPECT_EQ(book_file(), old_book);
    EXPECT_EQ(tree(dir.path()), (std::vector<std::string>{"PV12.ADD"}));
}

}  // namespace
