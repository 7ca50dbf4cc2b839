// Loading a book: new books for new callers, the owner's name line, the
// line rules of the format, and input that is too long or malformed.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

#include "tests/book/book_fixture.h"

namespace {

using BookLoad = BookTest;

// The text of each built-in entry as it stands in a book file: the address line, then the note
// line, both ended by CR LF, ready to follow the name line.
const std::string fido_entry = std::string(book_maker_fidonet) + "\r\nAuthor's Fidonet address\r\n";
const std::string inet_entry = std::string(book_maker_internet) + "\r\nAuthor's Internet address\r\n";

// Only the option "NONE", in either letter case, leaves out the Internet entry. An empty option
// counts as a different one and gets both entries.
TEST_F(BookLoad, NewCallerWithoutAddressDatGetsTheBuiltInEntries) {
    const struct {
        const char* option;
        bool internet_entry;
    } cases[] = {{"NONE", false}, {"none", false}, {"", true}, {"SUUCP", true}, {"uucp@1:2/3", true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.option);
        book_clear();
        // Without this the book made by the previous case would be loaded, and no new one would be
        // created.
        std::remove("PV12.ADD");
        term.take_output();
        // The pause count runs on through all the cases, so each one compares against its own
        // starting value.
        int before = pauses();
        read_add(c.option);
        EXPECT_EQ(book_file(), "JOHN DOE\r\n" + fido_entry + (c.internet_entry ? inet_entry : ""));
        Entries want = {{book_maker_fidonet, "Author's Fidonet address"}};
        if (c.internet_entry) want.push_back({book_maker_internet, "Author's Internet address"});
        EXPECT_EQ(entries(), want);
        EXPECT_NE(term.out.find("Failed to open PV12.ADD file."), std::string::npos);
        EXPECT_NE(term.out.find("Creating new Address Book file for you."), std::string::npos);
        EXPECT_EQ(pauses() - before, 1);
    }
}

TEST_F(BookLoad, BuiltInAddressesHaveTheirForms) {
    std::string fido = book_maker_fidonet, inet = book_maker_internet;
    EXPECT_NE(fido.find(' '), std::string::npos);
    EXPECT_NE(fido.find('@'), std::string::npos);
    EXPECT_NE(fido.find(':'), fido.find('/'));
    EXPECT_LT(fido.find('@'), fido.find(':'));
    EXPECT_LT(fido.find(':'), fido.find('/'));
    // A colon belongs to the Fidonet form, so its absence tells the two addresses apart.
    EXPECT_EQ(inet.find(':'), std::string::npos);
    // A missing '@' fails here as well: find then gives npos, the largest size_t value, and
    // nothing is greater.
    EXPECT_GT(inet.rfind('.'), inet.find('@'));
}

TEST_F(BookLoad, NewCallerWithAddressDatGetsItsBytesAfterTheNameLine) {
    // Pieces of 1000 bytes: put line ends on both sides of each boundary.
    std::string dat;
    // At least 2600 bytes make the copy cross the boundaries at 1000 and 2000. Address lines end
    // in a bare LF and note lines in CR LF, so both kinds pass through the conversion.
    for (int i = 0; dat.size() < 2600; i++) dat += "addr" + std::to_string(i) + "@bbs\nnote\r\n";
    // Bytes 998 to 1000 become LFs: the last two of the first piece and the first of the second.
    dat.replace(998, 3, "\n\n\n");
    // Bytes 1999 and 2000 do the same at the second boundary, with one LF on each side.
    dat.replace(1999, 2, "\n\n");
    // The NUL and the Ctrl-Z must arrive in the new book as they are; a copy that used C strings
    // or stopped at the Ctrl-Z would lose the end.
    dat += bytes("tail\0with nul\x1a\n");
    std::string want = "JOHN DOE\r\n";
    // Every LF gains a CR, even one that has a CR already: "note\r\n" becomes "note\r\r\n" in the
    // book. The loader ignores CRs, so the note still reads "note".
    for (char c : dat) want += (c == '\n') ? std::string("\r\n") : std::string(1, c);
    for (const char* name : {"ADDRESS.DAT", "address.dat", "Address.Dat"}) {
        SCOPED_TRACE(name);
        book_clear();
        std::remove("PV12.ADD");
        write_bytes(dir / name, dat);
        read_add("NONE");
        EXPECT_EQ(book_file(), want);
        // Stops the test here when nothing was loaded, before head is followed.
        ASSERT_NE(head, nullptr);
        EXPECT_STREQ(head->address, "addr0@bbs");
        EXPECT_STREQ(head->note, "note");
        // Leaves the next spelling as the only ADDRESS.DAT in the folder, so each name is found on
        // its own.
        std::remove(name);
    }
}

// The name must match in full, letter case aside. Blanks count, and since CRs are dropped, "JOHN
// DOE\rkept" reads as "JOHN DOEkept" and is refused. The two long names start with the right one,
// so a comparison of just the beginning would wrongly accept them.
TEST_F(BookLoad, OwnerNameLine) {
    const struct {
        const char* what;
        std::string first;
        bool accepted;
    } cases[] = {
        {"same", "JOHN DOE", true},
        {"other letter case", "john Doe", true},
        {"trailing blank", "JOHN DOE ", false},
        {"leading blank", " JOHN DOE", false},
        {"shorter", "JOHN", false},
        {"longer", "JOHN DOES", false},
        {"someone else", "MARY ROE", false},
        {"empty", "", false},
        {"only a CR after the name", "JOHN DOE\rkept", false},
        {"name followed by a long tail", "JOHN DOE" + std::string(10000, 'x'), false},
        {"longer than a name field, same start", "JOHN DOE" + std::string(20, ' ') + "X", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        book_clear();
        // The same entry follows every name line, so its presence or absence afterwards shows
        // whether the book was read or replaced.
        put_book(c.first + "\r\nkept@bbs\r\nkept note\r\n");
        term.take_output();
        read_add("NONE");
        if (c.accepted) {
            EXPECT_EQ(entries(), (Entries{{"kept@bbs", "kept note"}}));
            EXPECT_EQ(term.out.find("doesn't match"), std::string::npos);
        } else {
            // A refused book is replaced both in memory and on disk; none of the other person's
            // entries may show up in the caller's list.
            EXPECT_EQ(entries(), (Entries{{book_maker_fidonet, "Author's Fidonet address"}}));
            EXPECT_EQ(book_file(), "JOHN DOE\r\n" + fido_entry);
            EXPECT_NE(term.out.find("Your name doesn't match that in PV12.ADD file."), std::string::npos);
            EXPECT_NE(term.out.find("A new Address Book file will be created for you."), std::string::npos);
        }
    }
}

TEST_F(BookLoad, BookInAnotherLetterCaseIsReadAndReplacedInPlace) {
    write_bytes(dir / "pv12.add", "MARY ROE\r\na\r\nb\r\n");
    read_add("NONE");
    EXPECT_EQ(read_bytes(dir / "pv12.add"), "JOHN DOE\r\n" + fido_entry);
    // A second file named PV12.ADD beside this one would mean that the lookup ignored letter case
    // but the writing did not.
    EXPECT_EQ(tree(dir.path()), (std::vector<std::string>{"pv12.add"}));
}

// One case of a format test: the bytes of the input file and the entries they must load as. The
// bytes are a whole book with its name line, or an ADDRESS.DAT, which has none.
struct Layout {
    const char* what;
    std::string bytes;
    Entries want;
};

TEST_F(BookLoad, LineRulesOfTheFormat) {
    const Layout cases[] = {
        {"plain", "JOHN DOE\r\na@b\r\nnote a\r\nc@d\r\nnote c\r\n", {{"a@b", "note a"}, {"c@d", "note c"}}},
        {"bare LF ends", "JOHN DOE\na@b\nnote a\n", {{"a@b", "note a"}}},
        {"empty and blank lines skipped", "JOHN DOE\r\n\r\n  \r\n\t\r\na@b\r\n\r\n   \r\nnote a\r\n\r\n",
         {{"a@b", "note a"}}},
        {"leading blanks dropped, trailing kept", "JOHN DOE\r\n   a@b  \r\n\t note  \r\n", {{"a@b  ", "note  "}}},
        {"last address without its note", "JOHN DOE\r\na@b\r\nn\r\nlast@x\r\n", {{"a@b", "n"}, {"last@x", ""}}},
        {"last address without a line end", "JOHN DOE\r\na@b", {{"a@b", ""}}},
        {"CR anywhere ignored", "JO\rHN DOE\r\r\na\r@b\r\nno\rte\r", {{"a@b", "note"}}},
        {"only CR line ends: one line", "JOHN DOE\na@b\rnote\r", {{"a@bnote", ""}}},
        {"no line ends at all: the name only", "JOHN DOE", {}},
        {"name line only", "JOHN DOE\r\n", {}},
        // A Ctrl-Z before more entries is passed over: the write-back
        // would lose every entry after it.
        {"Ctrl-Z before more entries", "JOHN DOE\r\na@b\r\nnote\r\n\x1a" "c@d\r\nkept\r\n",
         {{"a@b", "note"}, {"c@d", "kept"}}},
        {"Ctrl-Z inside a line", "JOHN DOE\r\na@b\r\nno\x1ate\r\nc@d\r\n", {{"a@b", "note"}, {"c@d", ""}}},
        {"Ctrl-Z bytes and blanks before an entry", "JOHN DOE\r\na@b\r\nn\r\n\x1a \x1a\r\n\x1a\tc@d\r\nm\r\n",
         {{"a@b", "n"}, {"c@d", "m"}}},
        {"Ctrl-Z as the last byte ends the file", "JOHN DOE\r\na@b\r\nnote\r\n\x1a", {{"a@b", "note"}}},
        {"Ctrl-Z, then only white space", "JOHN DOE\r\na@b\r\nno\x1a  \r\n\r\n\x1a", {{"a@b", "no"}}},
        {"NUL bytes ignored", bytes("JOHN DOE\r\n\0a@b\0\r\n\0\0\r\nnote\r\n"), {{"a@b", "note"}}},
        {"an address with a blank inside", "JOHN DOE\r\nJo Ann@1:2/3\r\nFido\r\n", {{"Jo Ann@1:2/3", "Fido"}}},
        {"file order kept, duplicates too", "JOHN DOE\r\nz\r\n1\r\na\r\n2\r\nA\r\n3\r\n",
         {{"z", "1"}, {"a", "2"}, {"A", "3"}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        book_clear();
        put_book(c.bytes);
        term.take_output();
        read_add("NONE");
        EXPECT_EQ(term.out.find("doesn't match"), std::string::npos);
        EXPECT_EQ(entries(), c.want);
    }
}

// The rest of a cut line must not be taken for the next line. With 75 'a's the address keeps 74;
// if the last 'a' were read on its own, it would become the note and shift every later pair by
// one.
TEST_F(BookLoad, OverlongLinesAreCutAndTheRestOfTheLineDropped) {
    std::string huge(10000, 'x');
    const Layout cases[] = {
        {"address", "JOHN DOE\r\n" + huge + "\r\nnote\r\nb@c\r\nn2\r\n",
         {{std::string(74, 'x'), "note"}, {"b@c", "n2"}}},
        {"note", "JOHN DOE\r\na@b\r\n" + huge + "\r\nb@c\r\nn2\r\n", {{"a@b", std::string(39, 'x')}, {"b@c", "n2"}}},
        {"exact sizes stay whole", "JOHN DOE\r\n" + std::string(74, 'a') + "\r\n" + std::string(39, 'n') + "\r\n",
         {{std::string(74, 'a'), std::string(39, 'n')}}},
        {"one byte over", "JOHN DOE\r\n" + std::string(75, 'a') + "\r\n" + std::string(40, 'n') + "\r\n",
         {{std::string(74, 'a'), std::string(39, 'n')}}},
        {"long line without a line end", "JOHN DOE\r\na@b\r\n" + huge, {{"a@b", std::string(39, 'x')}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        book_clear();
        put_book(c.bytes);
        read_add("NONE");
        EXPECT_EQ(entries(), c.want);
    }
}

TEST_F(BookLoad, AddressDatWithBadBytesIsCopiedAndReadSafely) {
    std::string huge(10000, 'y');
    const Layout cases[] = {
        {"long lines, NUL, CRs, no last line end", huge + "\n" + bytes("n\0te\r\r\r") + huge,
         {{std::string(74, 'y'), "nte" + std::string(36, 'y')}}},
        {"only CR line ends", "a@b\rnote\rc@d\r", {{"a@bnotec@d", ""}}},
        {"Ctrl-Z in the middle", "a@b\nn1\n\x1a" "c@d\nn2\n", {{"a@b", "n1"}, {"c@d", "n2"}}},
        {"no line end at all", "lonely@bbs", {{"lonely@bbs", ""}}},
        {"empty", "", {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        book_clear();
        std::remove("PV12.ADD");
        write_bytes(dir / "ADDRESS.DAT", c.bytes);
        read_add("NONE");
        std::string want = "JOHN DOE\r\n";
        for (char ch : c.bytes) want += (ch == '\n') ? std::string("\r\n") : std::string(1, ch);
        EXPECT_EQ(book_file(), want);
        EXPECT_EQ(entries(), c.want);
    }
}

TEST_F(BookLoad, NoMemoryForTheFirstEntryLeavesTheBookEmpty) {
    put_book(crlf_lines({"JOHN DOE", "a", "1", "b", "2"}));
    book_entry_alloc = [] { return static_cast<AddressEntry*>(nullptr); };
    read_add("NONE");
    EXPECT_EQ(head, nullptr);
    // This wording is for a failure at the very first entry; a later failure speaks of the
    // "remainder" of the file.
    EXPECT_NE(term.out.find("Insufficient memory available to load address file."), std::string::npos);
    EXPECT_EQ(pauses(), 1);
}

int allowed_entries;
// The counter is tested before it goes down: starting at 2, the calls see 2 and 1 and get an
// entry, the third sees 0 and gets null.
AddressEntry* limited_alloc() { return allowed_entries-- > 0 ? new AddressEntry() : nullptr; }

TEST_F(BookLoad, NoMemoryLaterKeepsTheEntriesLoadedSoFar) {
    put_book(crlf_lines({"JOHN DOE", "a", "1", "b", "2", "c", "3"}));
    allowed_entries = 2;
    book_entry_alloc = limited_alloc;
    read_add("NONE");
    // The third entry finds no memory, and the two already linked stay usable.
    EXPECT_EQ(entries(), (Entries{{"a", "1"}, {"b", "2"}}));
    EXPECT_NE(term.out.find("Insufficient memory available to load remainder of address file."),
              std::string::npos);
    EXPECT_EQ(pauses(), 1);
}

// The new book cannot be made: the program ends with code 1 and the old
// file (someone else's book here) is left as it was.
ssize_t failing_write(int, const void*, size_t) {
    // Reports a full disk the way the system call does, with -1 and errno set.
    errno = ENOSPC;
    return -1;
}

TEST_F(BookLoad, NewBookThatCannotBeWrittenEndsTheProgram) {
    put_book("MARY ROE\r\nhers@bbs\r\nnote\r\n");
    host_sys.write = failing_write;
    // read_add is expected to exit rather than return, and exit_code_of hands that exit code back
    // to the test.
    int code = exit_code_of([] { read_add("NONE"); });
    host_sys = host_sys_real;
    EXPECT_EQ(code, 1);
    EXPECT_NE(term.out.find("Failed to create PV12.ADD file."), std::string::npos);
    // The other person's name would normally have this book replaced. It may go only once the new
    // one is written, so a failed write leaves every byte in place.
    EXPECT_EQ(book_file(), "MARY ROE\r\nhers@bbs\r\nnote\r\n");
}

int failing_read_open(const char* path, int flags, mode_t mode) {
    // O_ACCMODE masks out the access mode, because O_RDONLY is 0 on Linux and cannot be tested as
    // a bit. Opens for writing go through, so the new book can be made but not read back.
    if ((flags & O_ACCMODE) == O_RDONLY && strstr(path, "PV12.ADD")) {
        errno = EACCES;
        return -1;
    }
    return host_sys_real.open(path, flags, mode);
}

TEST_F(BookLoad, NewBookThatCannotBeReopenedEndsTheProgram) {
    // No book is put in place first, so read_add has to create one before it reaches the failing
    // reopen.
    host_sys.open = failing_read_open;
    int code = exit_code_of([] { read_add("NONE"); });
    host_sys = host_sys_real;
    EXPECT_EQ(code, 1);
    EXPECT_NE(term.out.find("Failed to open new file, something is wrong..."), std::string::npos);
    EXPECT_NE(term.out.find("Exiting!"), std::string::npos);
}

}  // namespace
