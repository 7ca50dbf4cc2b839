// The book reader's pairing: the owner line, then address and note lines,
// with what each caller is told of a cut or missing note line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "book/book_copy.h"
#include "book/book_reader.h"
#include "tests/support/scratch_files.h"

namespace {

struct Read {
    std::string address, note;
    bool has_note, whole;
};

struct Case {
    const char* name;
    std::string bytes;
    const char* owner;
    bool owner_cut;       // cut() right after the owner line
    std::vector<Read> entries;
    bool cut;             // cut() after the last entry
};

// Shown as its name where GoogleTest lists a case, not as its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"Empty", "", "", false, {}, false},
    {"OwnerWithoutLineEnd", "JOHN DOE", "JOHN DOE", true, {}, true},
    {"OwnerOnly", "JOHN DOE\r\n", "JOHN DOE", false, {}, false},
    {"WholeEntries", "JOHN DOE\r\nA@1:2/3\r\nHome\r\nb@example.net\r\nWork\r\n", "JOHN DOE", false,
     {{"A@1:2/3", "Home", true, true}, {"b@example.net", "Work", true, true}}, false},
    {"LoneAddress", "JOHN DOE\r\nA@1:2/3\r\nHome\r\nb@example.net\r\n", "JOHN DOE", false,
     {{"A@1:2/3", "Home", true, true}, {"b@example.net", "", false, false}}, true},
    {"NoteWithoutLineEnd", "JOHN DOE\r\nA@1:2/3\r\nHome", "JOHN DOE", false, {{"A@1:2/3", "Home", true, false}},
     true},
    // A blank line is no line: the next one is the note.
    {"BlankLinesSkipped", "JOHN DOE\r\n\r\n  A@1:2/3\r\n\r\n\tHome\r\n\x1a", "JOHN DOE", false,
     {{"A@1:2/3", "Home", true, true}}, false},
};

class BookReaderPairs : public ::testing::TestWithParam<Case> {
protected:
    ScratchDir dir;
};

TEST_P(BookReaderPairs, OwnerThenEntriesWithTheirEnds) {
    const Case& c = GetParam();
    write_bytes(dir / "PV12.ADD", c.bytes);
    BookEntryReader in;
    ASSERT_TRUE(in.open((dir / "PV12.ADD").c_str()));
    char owner[BOOK_OWNER_SIZE];
    EXPECT_EQ(in.owner(owner, sizeof owner), !c.bytes.empty());
    EXPECT_STREQ(owner, c.owner);
    EXPECT_EQ(in.cut(), c.owner_cut);
    std::vector<Read> got;
    BookEntry e{};
    BookEntryRead r;
    while (in.entry(e, &r)) {
        got.push_back({e.address, e.note, r.has_note, r.whole});
        e = BookEntry{};
    }
    ASSERT_EQ(got.size(), c.entries.size());
    for (size_t i = 0; i < got.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].address, c.entries[i].address);
        EXPECT_EQ(got[i].note, c.entries[i].note);
        EXPECT_EQ(got[i].has_note, c.entries[i].has_note);
        EXPECT_EQ(got[i].whole, c.entries[i].whole);
    }
    EXPECT_EQ(in.cut(), c.cut);
    EXPECT_FALSE(in.failed());
}

INSTANTIATE_TEST_SUITE_P(Books, BookReaderPairs, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Over-long lines are cut to their fields; the lengths read tell how long
// they were, and the lines after them keep their places.
TEST(BookReaderLengths, OverLongLinesAreCutAndMeasured) {
    ScratchDir dir;
    std::string address(100, 'a'), note(50, 'n');
    write_bytes(dir / "PV12.ADD", std::string(90, 'O') + "\r\n" + address + "\r\n" + note + "\r\nB\r\nN\r\n");
    BookEntryReader in;
    ASSERT_TRUE(in.open((dir / "PV12.ADD").c_str()));
    char owner[BOOK_OWNER_SIZE];
    size_t owner_length = 0;
    ASSERT_TRUE(in.owner(owner, sizeof owner, &owner_length));
    EXPECT_EQ(owner_length, 90u);
    EXPECT_EQ(std::string(owner), std::string(BOOK_OWNER_SIZE - 1, 'O'));
    BookEntry e{};
    BookEntryRead r;
    ASSERT_TRUE(in.entry(e, &r));
    EXPECT_EQ(r.address_length, 100u);
    EXPECT_EQ(r.note_length, 50u);
    EXPECT_EQ(std::string(e.address), std::string(BOOK_ADDRESS_SIZE - 1, 'a'));
    EXPECT_EQ(std::string(e.note), std::string(BOOK_NOTE_SIZE - 1, 'n'));
    ASSERT_TRUE(in.entry(e, &r));
    EXPECT_STREQ(e.address, "B");
    EXPECT_STREQ(e.note, "N");
    EXPECT_FALSE(in.entry(e, &r));
    EXPECT_FALSE(in.cut());
}

// Opening again starts a new file: a cut seen in the old one is forgotten.
TEST(BookReaderLengths, OpenForgetsTheLastFilesCut) {
    ScratchDir dir;
    write_bytes(dir / "A.ADD", "JOHN DOE");
    write_bytes(dir / "B.ADD", "JOHN DOE\r\n");
    BookEntryReader in;
    char owner[BOOK_OWNER_SIZE];
    ASSERT_TRUE(in.open((dir / "A.ADD").c_str()));
    in.owner(owner, sizeof owner);
    ASSERT_TRUE(in.cut());
    ASSERT_TRUE(in.open((dir / "B.ADD").c_str()));
    EXPECT_FALSE(in.cut());
    in.owner(owner, sizeof owner);
    EXPECT_FALSE(in.cut());
}

}  // namespace
