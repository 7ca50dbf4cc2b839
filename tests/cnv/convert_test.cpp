// The built converter run in a temporary door directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cnv/cnv_fixture.h"

using namespace std::string_literals;

namespace {

// Expected whole, bells and blank lines included; the tests allow nothing before or after it.
const char* const kUsage =
    "ONLY use this program to update 1.0 USER files to 2.0!!!\n"
    "Incorrect command line parameters!\n\a\a"
    "\n\nThe required line parameters are:\n"
    "     1- The maximum user number on your BBS \n"
    "     e.g. PELVCNV 8 \n\n";

// Printed in place of the progress dot: a number with an old file gives this line or the failed
// line, a number without one gives a single dot.
std::string ok_line(int n) {
    return "\nUSER" + std::to_string(n) + ".ADD file updated successfully!\n";
}

// The number is the user's, and the two bells come after the line end.
std::string failed_line(int n) {
    return "\nFAILED TO CREATE NEW PV" + std::to_string(n) +
           ".ADD FILE!!!\n\a\a";
}

// The program takes exactly one argument, so none, two and three are all refused with exit code 1.
TEST(CnvProgram, WrongArgumentCountPrintsUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {"8", "9"}, {"1", "2", "3"}};
    for (const auto& args : cases) {
        CnvDir dir;
        // User 0 is in the range of any maximum from 0 up, so a run that converted something in
        // spite of the usage text would leave PV0.ADD behind.
        dir.write("USER0.ADD", "Ann\r\na@b\r\n");
        CnvRun run = run_cnv(dir, args);
        EXPECT_EQ(run.code, 1) << args.size() << " arguments";
        EXPECT_EQ(run.out, kUsage) << args.size() << " arguments";
        EXPECT_FALSE(dir.exists("PV0.ADD")) << args.size() << " arguments";
    }
}

// The old files leave gaps on purpose: 0, 2, 3, 5, 6 and 7 have none, 6 has only a new book, and 9
// lies past the maximum of 8.
TEST(CnvProgram, ConvertsEveryNumberUpToTheMaximum) {
    CnvDir dir;
    dir.write("USER1.ADD", "Bob One\r\nbob@one.example\r\n");
    dir.write("USER4.ADD", "Dee Four\r\n1:2/3\r\n");
    dir.write("USER8.ADD", "Eve Eight\r\n");
    dir.write("USER9.ADD", "Past The Maximum\r\nnine@x\r\n");
    dir.write("PV4.ADD", "Dee Four\r\nold@book\r\nkept?\r\n");
    dir.write("PV6.ADD", "Fay Six\r\nsix@x\r\nNone\r\n");  // no USER6.ADD

    CnvRun run = run_cnv(dir, {"8"});
    EXPECT_EQ(run.code, 0);
    // Counting starts at 0, which gives the first dot. Then come 1, dots for 2 and 3, 4, dots for
    // 5 to 7, and 8. User 6 gets a dot although PV6.ADD exists, since only the old file counts.
    EXPECT_EQ(run.out, "." + ok_line(1) + ".." + ok_line(4) + "..." +
                           ok_line(8) + kCnvClosing);
    // Each address line becomes two lines in the book, the address and then its note, which is
    // "None" as the old format has no notes.
    EXPECT_EQ(dir.read("PV1.ADD"), "Bob One\r\nbob@one.example\r\nNone\r\n");
    // An existing book is replaced without a question.
    EXPECT_EQ(dir.read("PV4.ADD"), "Dee Four\r\n1:2/3\r\nNone\r\n");
    EXPECT_EQ(dir.read("PV8.ADD"), "Eve Eight\r\n");
    // A book without an old file is left alone; nothing past the maximum.
    EXPECT_EQ(dir.read("PV6.ADD"), "Fay Six\r\nsix@x\r\nNone\r\n");
    EXPECT_FALSE(dir.exists("PV9.ADD"));
    // The old files stay, unchanged; nothing else is left behind.
    EXPECT_EQ(dir.read("USER1.ADD"), "Bob One\r\nbob@one.example\r\n");
    EXPECT_EQ(dir.read("USER8.ADD"), "Eve Eight\r\n");
    // The full listing would also show a stray temporary file. PELVANE.LCK is expected: the run
    // creates it and leaves it there.
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"PELVANE.LCK", "PV1.ADD", "PV4.ADD", "PV6.ADD",
                                        "PV8.ADD", "USER1.ADD", "USER4.ADD",
                                        "USER8.ADD", "USER9.ADD"}));
}

// The argument is read as a leading number: "abc" gives 0, so only user 0 is converted; " +2x"
// gives 2, so 0 and 2 are; "-1" leaves nothing to count. 65536 is brought down to 65535, so
// USER65536.ADD stays unconverted.
TEST(CnvProgram, MaximumArgumentDecidesTheRange) {
    const struct {
        const char* arg;
        std::vector<std::string> books;
    } cases[] = {
        {"0", {"PV0.ADD"}},
        {"abc", {"PV0.ADD"}},
        {"-1", {}},
        {" +2x", {"PV0.ADD", "PV2.ADD"}},
        {"3", {"PV0.ADD", "PV2.ADD", "PV3.ADD"}},
        // Past the largest user number: up to it, and nothing wraps.
        {"65536", {"PV0.ADD", "PV2.ADD", "PV3.ADD", "PV65535.ADD"}},
    };
    for (const auto& c : cases) {
        CnvDir dir;
        // Files 0, 2 and 3 show where a small maximum stops; 65535 and 65536 lie on either side of
        // the largest user number.
        for (int n : {0, 2, 3, 65535, 65536})
            dir.write("USER" + std::to_string(n) + ".ADD", "Someone\r\n");
        CnvRun run = run_cnv(dir, {c.arg});
        EXPECT_EQ(run.code, 0) << c.arg;
        std::vector<std::string> books;
        // The prefix keeps the books and passes over the USER files and PELVANE.LCK, which begins
        // with "PE".
        for (const auto& name : dir.names())
            if (name.rfind("PV", 0) == 0) books.push_back(name);
        EXPECT_EQ(books, c.books) << c.arg;
        // Only the tail is compared, because what comes before it differs by case: the 65536 run
        // alone prints a dot for each of the 65532 numbers without a file.
        EXPECT_EQ(run.out.substr(run.out.size() - std::string(kCnvClosing).size()),
                  kCnvClosing)
            << c.arg;
    }
}

// With a maximum below 0 not even user 0 is tried, so no dot appears although USER0.ADD is there;
// the run still counts as completed.
TEST(CnvProgram, NegativeMaximumPrintsOnlyTheClosingLines) {
    CnvDir dir;
    dir.write("USER0.ADD", "Ann\r\na@b\r\n");
    CnvRun run = run_cnv(dir, {"-5"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, kCnvClosing);
}

TEST(CnvProgram, OldFilesAreFoundInAnyLetterCase) {
    CnvDir dir;
    dir.write("user3.add", "Cy Three\nc@three\n");
    dir.write("User5.Add", "Di Five\nd@five\n");
    dir.write("pv5.add", "Di Five\r\nold@five\r\nNone\r\n");
    CnvRun run = run_cnv(dir, {"5"});
    EXPECT_EQ(run.code, 0);
    // Dots for 0, 1 and 2, then user 3, a dot for 4, then user 5: both old files are found despite
    // their letter case.
    EXPECT_EQ(run.out, "..." + ok_line(3) + "." + ok_line(5) + kCnvClosing);
    // A new book gets its name exactly; an existing one in another letter
    // case is replaced under its own name, so no second book appears.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"PELVANE.LCK", "PV3.ADD", "User5.Add",
                                                     "pv5.add", "user3.add"}));
    EXPECT_EQ(dir.read("PV3.ADD"), "Cy Three\r\nc@three\r\nNone\r\n");
    EXPECT_EQ(dir.read("pv5.add"), "Di Five\r\nd@five\r\nNone\r\n");
}

// One old file per user number, converted in one run.
struct ContentCase {
    const char* what;
    std::string old_file;
    std::string book;
};

TEST(CnvProgram, ConvertsTheContentOfOldFiles) {
    const std::string x10k(10000, 'x');
    const std::string x70(70, 'x');
    const ContentCase cases[] = {
        {"only the name line", "Ann Only\r\n", "Ann Only\r\n"},
        {"addresses in file order, not sorted",
         "Zed\r\nzz@z\r\naa@a\r\nMm@m\r\n_u@u\r\n",
         "Zed\r\nzz@z\r\nNone\r\naa@a\r\nNone\r\nMm@m\r\nNone\r\n_u@u\r\nNone\r\n"},
        {"duplicates kept as they stand", "Dup\r\na@b\r\nA@B\r\n",
         "Dup\r\na@b\r\nNone\r\nA@B\r\nNone\r\n"},
        {"bare LF line ends", "Lf\na@b\nc@d\n", "Lf\r\na@b\r\nNone\r\nc@d\r\nNone\r\n"},
        {"no line end at the end", "End\r\na@b\r\nc@d",
         "End\r\na@b\r\nNone\r\nc@d\r\nNone\r\n"},
        {"blank lines and leading blanks between addresses",
         "Gap\r\n\r\n   \r\n  a@b\r\n\r\n\t\r\nc@d  \r\n\r\n",
         "Gap\r\na@b\r\nNone\r\nc@d  \r\nNone\r\n"},
        {"lines of 10,000 bytes cut, the rest dropped",
         "Long\r\n" + x10k + "\r\na@b\r\n" + x10k,
         "Long\r\n" + x70 + "\r\nNone\r\na@b\r\nNone\r\n" + x70 + "\r\nNone\r\n"},
        {"long name line cut to 25", x10k + "\r\na@b\r\n",
         std::string(25, 'x') + "\r\na@b\r\nNone\r\n"},
        {"NUL bytes ignored", "N\0ul\r\na@\0b\r\n\0\0\r\nc@d\r\n"s,
         "Nul\r\na@b\r\nNone\r\nc@d\r\nNone\r\n"},
        {"only CR line ends: one name line", "Cr\ra@b\rc@d\r", "Cra@bc@d\r\n"},
        {"Ctrl-Z before more addresses passed over", "Zee\r\na@b\r\n\x1a" "c@d\r\n",
         "Zee\r\na@b\r\nNone\r\nc@d\r\nNone\r\n"},
        {"Ctrl-Z at the end ends the file", "Zee\r\na@b\r\n\x1a", "Zee\r\na@b\r\nNone\r\n"},
        {"empty file: an empty name line", "", "\r\n"},
    };
    CnvDir dir;
    const int count = static_cast<int>(std::size(cases));
    for (int n = 0; n < count; n++)
        dir.write("USER" + std::to_string(n) + ".ADD", cases[n].old_file);

    CnvRun run = run_cnv(dir, {std::to_string(count - 1)});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.signal, 0);
    std::string expected;
    for (int n = 0; n < count; n++) expected += ok_line(n);
    EXPECT_EQ(run.out, expected + kCnvClosing);
    for (int n = 0; n < count; n++) {
        std::string n_s = std::to_string(n);
        EXPECT_EQ(dir.read("PV" + n_s + ".ADD"), cases[n].book) << cases[n].what;
        EXPECT_EQ(dir.read("USER" + n_s + ".ADD"), cases[n].old_file)
            << cases[n].what;
    }
}

// One user's failure must cost neither that user's old book nor the users after it.
TEST(CnvProgram, FailedWriteKeepsTheOldBookAndGoesOn) {
    CnvDir dir;
    // These 40 addresses make an old file of 800 bytes; the 40 "None" lines bring the new book to
    // 1040, far over the cap of 256. The test writes this file itself, outside the cap.
    std::string big = "Big Book\r\n";
    for (int i = 0; i < 40; i++) big += "user" + std::to_string(i) + "@example.org\r\n";
    const std::string old_book = "Big Book\r\nkeep@me\r\nMy note\r\n";
    dir.write("USER2.ADD", big);
    dir.write("PV2.ADD", old_book);
    dir.write("USER3.ADD", "Al\r\n");

    // Every file the run writes is capped below the size of PV2.ADD's new book.
    CnvRun run = run_cnv(dir, {"3"}, 256);
    // Dots for 0 and 1, the failure of 2, then 3, whose book of 4 bytes fits under the cap.
    EXPECT_EQ(run.out, ".." + failed_line(2) + ok_line(3) + kCnvClosing);
    EXPECT_EQ(run.code, 2);  // completed, but not every book was written
    EXPECT_EQ(dir.read("PV2.ADD"), old_book);
    EXPECT_EQ(dir.read("USER2.ADD"), big);
    EXPECT_EQ(dir.read("PV3.ADD"), "Al\r\n");
    // No half-written file is left beside the books.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"PELVANE.LCK", "PV2.ADD", "PV3.ADD",
                                                     "USER2.ADD", "USER3.ADD"}));
}

// A directory in the book's place makes the write fail without any limit on file size, and it
// fails for user 0 only.
TEST(CnvProgram, BookThatCannotBeCreatedIsReported) {
    CnvDir dir;
    dir.write("USER0.ADD", "Ann\r\na@b\r\n");
    dir.write("USER1.ADD", "Bob\r\nc@d\r\n");
    std::filesystem::create_directory(dir.path() + "/PV0.ADD");
    CnvRun run = run_cnv(dir, {"1"});
    EXPECT_EQ(run.out, failed_line(0) + ok_line(1) + kCnvClosing);
    EXPECT_EQ(run.code, 2);
    // The obstacle must still be there: the converter may not remove a directory to make room for
    // a book.
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/PV0.ADD"));
    EXPECT_EQ(dir.read("PV1.ADD"), "Bob\r\nc@d\r\nNone\r\n");
}

}  // namespace
