// The write-back's merge: its rules entry by entry, how a book on disk is
// read for the comparison (a cut one told from a whole one), and the door's
// write-back of a book changed on disk between load and write-back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "book/book_merge.h"
#include "book/book_write_back.h"
#include "tests/book/book_fixture.h"

namespace {

std::vector<BookEntry> entries_of(const Entries& list) {
    std::vector<BookEntry> out;
    for (const auto& e : list) {
        BookEntry b{};
        copy_field(b.address, e.first.c_str());
        copy_field(b.note, e.second.c_str());
        out.push_back(b);
    }
    return out;
}

Entries listed(const std::vector<BookEntry>& list) {
    Entries out;
    for (const BookEntry& e : list) out.emplace_back(e.address, e.note);
    return out;
}

TEST(BookMergeRules, EachEntryTakesTheChangeOfTheSideThatMadeOne) {
    const Entries base = {{"a@x", "A"}, {"b@x", "B"}, {"c@x", "C"}};
    const struct {
        const char* what;
        Entries ours, theirs;
        bool theirs_cut;
        Entries want;
    } cases[] = {
        {"nothing changed", base, base, false, base},
        {"added here", {{"a@x", "A"}, {"b@x", "B"}, {"c@x", "C"}, {"d@x", "D"}}, base, false,
         {{"a@x", "A"}, {"b@x", "B"}, {"c@x", "C"}, {"d@x", "D"}}},
        {"added there, deleted here", {{"a@x", "A"}, {"c@x", "C"}}, {{"a@x", "A"}, {"b@x", "B"}, {"c@x", "C"}, {"d@x", "D"}}, false,
         {{"a@x", "A"}, {"c@x", "C"}, {"d@x", "D"}}},
        {"edited there, deleted here: the edit", {{"a@x", "A"}, {"c@x", "C"}}, {{"a@x", "A"}, {"b@x", "B2"}, {"c@x", "C"}}, false,
         {{"a@x", "A"}, {"b@x", "B2"}, {"c@x", "C"}}},
        {"deleted there, edited here: the edit", {{"a@x", "A"}, {"b@x", "B1"}, {"c@x", "C"}}, {{"a@x", "A"}, {"c@x", "C"}}, false,
         {{"a@x", "A"}, {"b@x", "B1"}, {"c@x", "C"}}},
        {"edited on both sides: this one's", {{"a@x", "A"}, {"b@x", "B1"}, {"c@x", "C"}}, {{"a@x", "A"}, {"b@x", "B2"}, {"c@x", "C"}}, false,
         {{"a@x", "A"}, {"b@x", "B1"}, {"c@x", "C"}}},
        {"added on both sides: this one's", {{"a@x", "A"}, {"b@x", "B"}, {"c@x", "C"}, {"D@X", "mine"}},
         {{"a@x", "A"}, {"b@x", "B"}, {"c@x", "C"}, {"d@x", "theirs"}}, false,
         {{"a@x", "A"}, {"b@x", "B"}, {"c@x", "C"}, {"D@X", "mine"}}},
        {"deleted on both sides", {{"a@x", "A"}, {"c@x", "C"}}, {{"a@x", "A"}, {"c@x", "C"}}, false, {{"a@x", "A"}, {"c@x", "C"}}},
        {"the letter case of an address is an edit", {{"A@X", "A"}, {"b@x", "B"}, {"c@x", "C"}}, base, false,
         {{"A@X", "A"}, {"b@x", "B"}, {"c@x", "C"}}},
        {"a blank note is the None it is stored as", {{"a@x", ""}, {"b@x", "B"}, {"c@x", "C"}},
         {{"a@x", "None"}, {"b@x", "B"}, {"c@x", "C"}, {"e@x", "E"}}, false, {{"a@x", ""}, {"b@x", "B"}, {"c@x", "C"}, {"e@x", "E"}}},
        {"a cut book: what it lacks is no deletion", {{"a@x", "A"}, {"b@x", "B"}, {"c@x", "C"}, {"d@x", "D"}}, {{"a@x", "A2"}, {"b@x", "B"}}, true,
         {{"a@x", "A2"}, {"b@x", "B"}, {"c@x", "C"}, {"d@x", "D"}}},
        {"a cut book: its last entry is not trusted", base, {{"a@x", "A"}, {"b@x", "B cut sh"}}, true, base},
        {"a cut book: a cut entry of its own is dropped", base, {{"a@x", "A"}, {"b@x", "B"}, {"c@x", "C"}, {"new@x", "cu"}}, true, base},
        {"out of order there: sorted, each address once", base, {{"c@x", "C"}, {"a@x", "A"}, {"b@x", "B"}, {"A@x", "again"}}, false, base},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BookCopy theirs;
        theirs.entries = entries_of(c.theirs);
        theirs.cut = c.theirs_cut;
        EXPECT_EQ(listed(book_merge(entries_of(base), entries_of(c.ours), theirs)), c.want);
    }
}

using BookCopyRead = BookTest;

TEST_F(BookCopyRead, ACutBookIsToldFromAWholeOne) {
    const struct {
        const char* what;
        std::string bytes;
        Entries want;
        bool cut;
    } cases[] = {
        {"whole", "JOHN DOE\r\na@x\r\nA\r\n", {{"a@x", "A"}}, false},
        {"whole, blank lines and an editor's Ctrl-Z after it", "JOHN DOE\r\na@x\r\nA\r\n\r\n  \x1a", {{"a@x", "A"}}, false},
        {"only the name line", "JOHN DOE\r\n", {}, false},
        {"cut in the name line", "JOHN D", {}, true},
        {"cut after an address", "JOHN DOE\r\na@x\r\nA\r\nb@x\r\n", {{"a@x", "A"}, {"b@x", ""}}, true},
        {"cut in a note", "JOHN DOE\r\na@x\r\nA\r\nb@x\r\nNo", {{"a@x", "A"}, {"b@x", "No"}}, true},
        {"cut in an address", "JOHN DOE\r\na@x\r\nA\r\nb@", {{"a@x", "A"}, {"b@", ""}}, true},
        {"emptied", "", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put_book(c.bytes);
        BookCopy copy;
        ASSERT_EQ(book_read_copy("PV12.ADD", copy), BookFound::Read);
        EXPECT_EQ(listed(copy.entries), c.want);
        EXPECT_EQ(copy.cut, c.cut);
        // The write-back's comparison finds the file it read the same, and
        // the file with one byte more (or less) not.
        bool same = false;
        EXPECT_EQ(book_read_same("PV12.ADD", copy, same), BookFound::Read);
        EXPECT_TRUE(same);
        for (const std::string& other : {c.bytes + "x", c.bytes.substr(0, c.bytes.empty() ? 0 : c.bytes.size() - 1)}) {
            if (other == c.bytes) continue;
            put_book(other);
            BookCopy again;
            book_read_copy("PV12.ADD", again);
            book_read_same("PV12.ADD", copy, same);
            EXPECT_EQ(same, book_same(again, copy)) << "\"" << other << "\"";
        }
    }
    std::remove("PV12.ADD");
    BookCopy none;
    EXPECT_EQ(book_read_copy("PV12.ADD", none), BookFound::Missing);
}

// In one process: the door loads, the book changes on disk, the door
// writes back.  The caller is told once, with the door's colours, a bell
// and a pause; a book loaded cut and left so is no change elsewhere.
using BookWriteBackInDoor = BookTest;

TEST_F(BookWriteBackInDoor, AChangeOnDiskIsMergedAndTheCallerToldOnce) {
    put_book("JOHN DOE\r\na@x\r\nA\r\nb@x\r\nB\r\n");
    read_add("NONE");
    add_address("new@x", "mine");
    put_book("JOHN DOE\r\na@x\r\nA\r\nb@x\r\nB\r\nz@x\r\ntheirs\r\n");
    int before = pauses();
    EXPECT_EQ(write_user(), 0);
    EXPECT_EQ(book_file(), "JOHN DOE\r\na@x\r\nA\r\nb@x\r\nB\r\nnew@x\r\nmine\r\nz@x\r\ntheirs\r\n");
    EXPECT_NE(term.out.find("\aYour address book was changed elsewhere during this visit.\r\n"
                            "Both sets of changes were kept.\r\n"),
              std::string::npos)
        << term.out;
    EXPECT_EQ(pauses(), before + 1);
    // Written again with nothing new on disk: the book is what it last wrote.
    size_t shown = term.out.size();
    EXPECT_EQ(write_user(), 0);
    EXPECT_EQ(term.out.size(), shown) << "told again";
}

TEST_F(BookWriteBackInDoor, ABookLoadedCutAndLeftSoIsWrittenWithoutAWord) {
    put_book("JOHN DOE\r\na@x\r\nA\r\nb@x\r\nBe");
    read_add("NONE");
    add_address("new@x", "mine");
    EXPECT_EQ(write_user(), 0);
    EXPECT_EQ(book_file(), "JOHN DOE\r\na@x\r\nA\r\nb@x\r\nBe\r\nnew@x\r\nmine\r\n");
    EXPECT_EQ(term.out.find("changed elsewhere"), std::string::npos) << term.out;
}

// A visit that changed nothing writes nothing when the book on disk holds
// the very bytes the write would put there: the file stays the one it was.
// Any other form of the same book is written again as before (the line
// ends made CR LF, blank lines and a Ctrl-Z dropped), and so is a book
// that is a link, which the write replaces with a file.
TEST_F(BookWriteBackInDoor, AnUnchangedVisitRewritesOnlyWhatItWouldChange) {
    const std::string stored = "JOHN DOE\r\na@x\r\nA\r\nb@x\r\nNone\r\n";
    const struct {
        const char* what;
        std::string bytes;
        bool link;
        bool kept;
    } cases[] = {
        {"as the door writes it", stored, false, true},
        {"line ends without CR", "JOHN DOE\na@x\nA\nb@x\nNone\n", false, false},
        {"a blank line and a Ctrl-Z", stored + "\r\n\x1a", false, false},
        {"a link to the book", stored, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("PV12.ADD");
        if (c.link) {
            write_bytes(dir / "other.txt", c.bytes);
            ASSERT_EQ(symlink("other.txt", (dir / "PV12.ADD").c_str()), 0);
        } else {
            put_book(c.bytes);
        }
        struct stat before;
        ASSERT_EQ(lstat((dir / "PV12.ADD").c_str(), &before), 0);
        book_clear();
        read_add("NONE");
        ASSERT_EQ(write_user(), 0);
        EXPECT_EQ(book_file(), stored);
        struct stat after;
        ASSERT_EQ(lstat((dir / "PV12.ADD").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, c.kept);
        EXPECT_TRUE(S_ISREG(after.st_mode));
        EXPECT_EQ(term.out.find("changed elsewhere"), std::string::npos) << term.out;
    }
    EXPECT_EQ(read_bytes(dir / "other.txt"), stored);
}

}  // namespace
