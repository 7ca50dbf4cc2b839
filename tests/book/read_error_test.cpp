// A read error in the caller's book is not its end: the book on disk must
// outlive the visit whole, whether the error hits the name line or later.
#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include "tests/book/book_fixture.h"
#include "tests/support/failing_reads.h"

namespace {

// The book itself cannot be opened for reading (another program holds it,
// or its permissions shut the door out); its temporaries still can.
int refusing_open(const char* path, int flags, mode_t mode) {
    const char* base = strrchr(path, '/');
    base = base ? base + 1 : path;
    if ((flags & O_ACCMODE) == O_RDONLY && strcmp(base, "PV12.ADD") == 0) {
        errno = EACCES;
        return -1;
    }
    return host_sys_real.open(path, flags, mode);
}

class BookReadError : public BookTest {};

TEST_F(BookReadError, BookThatCannotBeOpenedIsNotTakenForAMissingOne) {
    const std::string book = "JOHN DOE\r\nkeep@x.example\r\nmine\r\n";
    put_book(book);
    host_sys.open = refusing_open;
    read_add("NONE");
    host_sys = host_sys_real;
    EXPECT_NE(term.out.find("PV12.ADD could not be read; it is kept as it is."), std::string::npos);
    EXPECT_EQ(term.out.find("Creating new Address Book file"), std::string::npos);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(book_file(), book) << "never replaced by a new book";
    add_address("new@x.example", "None");
    EXPECT_NE(write_user(), 0);
    EXPECT_EQ(book_file(), book) << "never written over at the end";
}

TEST_F(BookReadError, BookIsKeptWholeAndNotWrittenBack) {
    std::string book = "JOHN DOE\r\n";
    for (int i = 0; i < 400; i++) book += "addr" + std::to_string(1000 + i) + "@x.example\r\nnote\r\n";
    const struct {
        const char* what;
        int good_reads;       // reads that succeed before the failure
        bool some_loaded;
    } cases[] = {
        {"the name line fails", 0, false},
        {"a later block fails", 1, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        book_clear();
        put_book(book);
        term.take_output();
        fail_reads_after(c.good_reads);
        read_add("NONE");
        host_sys = host_sys_real;
        EXPECT_NE(term.out.find("PV12.ADD could not be read; it is kept as it is."), std::string::npos);
        EXPECT_EQ(head != nullptr, c.some_loaded);
        EXPECT_EQ(book_file(), book) << "never replaced by a new book";
        add_address("new@x.example", "None");
        EXPECT_NE(write_user(), 0);
        EXPECT_EQ(book_file(), book) << "never written back in part";
    }
}

}  // namespace
