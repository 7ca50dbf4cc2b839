// Adding, editing and Other: what ends up in the book, what the caller is
// told, and which drawing follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mylibs/bbsio.h"
#include "pelvane/pelvane.h"
#include "pelvane/screen.h"
#include "tests/screen/screen_fixture.h"

namespace {

// Listed in the order the book keeps them, so a test can compare book_entries() with this directly
// when nothing may have changed.
const std::vector<ShownRow> three = {
    {"alpha@one.example", "first"},
    {"bravo@two.example", "second"},
    {"charlie@three.example", "third"},
};

using Edits = ScreenVisit;

TEST_F(Edits, AddedEntryWithBlankNoteIsStoredAsNone) {
    // The keys in turn: A for Add, the address, three blanks as the note, N to end the add loop
    // and Q to leave.
    ASSERT_EQ(visit("Anew@node.example\r   \rNQ"), -1) << out;
    EXPECT_EQ(book_entries(), (std::vector<ShownRow>{{"new@node.example", "None"}}));
    auto pages = list_pages(out);
    // One drawing before the add and one after it, so pages[1] is the list with the new entry.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1][0], (ShownRow{"new@node.example", "None"}));
}

TEST_F(Edits, AddLoopRepeatsOnYesAndSortsEachEntry) {
    book_with_notes(three);
    // Y after the first entry asks for another. The second note is a bare Enter, which is stored
    // as None just as blanks are.
    ASSERT_EQ(visit("Azulu@z.example\rlast\rYbeta@b.example\r\rNQ"), -1) << out;
    EXPECT_EQ(book_entries(), (std::vector<ShownRow>{{"alpha@one.example", "first"},
                                                     {"beta@b.example", "None"},
                                                     {"bravo@two.example", "second"},
                                                     {"charlie@three.example", "third"},
                                                     {"zulu@z.example", "last"}}));
    // After the add loop the first page is drawn.
    auto pages = list_pages(out);
    // Two entries were added but only one new drawing follows: the list is not drawn between two
    // passes of the add loop.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1][1].address, "beta@b.example");
}

TEST_F(Edits, BlankAddressEndsTheAddLoopAtOnce) {
    book_with_notes(three);
    // No N is needed in the keys: the blank address has already left the loop, so Q reaches the
    // menu.
    ASSERT_EQ(visit("A     \rQ"), -1) << out;
    EXPECT_EQ(book_entries(), three);
    EXPECT_EQ(out.find("Please enter a note"), std::string::npos);
}

// A run of blanks longer than 35 is blank too: stored, it would be a blank
// line in the book file, and reading would pair the lines after it wrongly.
TEST_F(Edits, LongRunOfBlanksIsNotAnAddress) {
    ASSERT_EQ(visit("A" + std::string(50, ' ') + "\rQ"), -1) << out;
    // A null head means the book holds no entry at all, not even one with a blank address.
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(out.find("Please enter a note"), std::string::npos);
}

TEST_F(Edits, AddingADuplicateInOtherCaseIsReportedAndChangesNothing) {
    book_with_notes(three);
    // The note is asked for before the duplicate is reported. The blank after it answers the pause
    // that follows the message, and N then ends the add loop.
    ASSERT_EQ(visit("ABRAVO@two.example\rdup\r NQ"), -1) << out;
    EXPECT_NE(out.find("The address was already in the list."), std::string::npos);
    // The old entry keeps its own spelling and its note: neither the capitals nor "dup" may reach
    // the book.
    EXPECT_EQ(book_entries(), three);
}

// An aborted line leaves the editor's buffer alone; the screen must not
// take the previous answer for a new one.
TEST_F(Edits, CtrlCInTheAddLoopDoesNotRepeatThePreviousAddress) {
    // Y asks for a second address and Ctrl-C breaks that read off. The Q after \x03 is no hex
    // digit, so it stays a key of its own and reaches the menu.
    ASSERT_EQ(visit("Aone@node.example\rfirst\rY\x03Q"), -1) << out;
    EXPECT_EQ(book_entries(), (std::vector<ShownRow>{{"one@node.example", "first"}}));
    EXPECT_EQ(out.find("already in the list"), std::string::npos) << out;
}

TEST_F(Edits, EditMovesTheEntryToItsSortedPlaceWithTheNewNote) {
    book_with_notes(three);
    // E1Y picks the first entry and confirms. The new address follows, and the bare Enter after it
    // gives a blank note, stored as None.
    ASSERT_EQ(visit("E1Yzed@z.example\r\rQ"), -1) << out;
    EXPECT_EQ(book_entries(), (std::vector<ShownRow>{{"bravo@two.example", "second"},
                                                     {"charlie@three.example", "third"},
                                                     {"zed@z.example", "None"}}));
    EXPECT_NE(out.find("Old Address: alpha@one.example\r\nOld Note:    first\r\n"), std::string::npos);
    // The page started with the edited entry, so it now starts with the next.
    auto pages = list_pages(out);
    ASSERT_EQ(pages.size(), 2u);
    // Three entries leave six of the nine rows, which show as Empty.
    EXPECT_EQ(addresses_of(pages[1]),
              (std::vector<std::string>{"bravo@two.example", "charlie@three.example", "zed@z.example",
                                        "Empty", "Empty", "Empty", "Empty", "Empty", "Empty"}));
}

TEST_F(Edits, EditKeepingTheAddressChangesTheNote) {
    book_with_notes(three);
    // The same address typed again must not count as a duplicate of the entry being edited.
    ASSERT_EQ(visit("E2Ybravo@two.example\rupdated\rQ"), -1) << out;
    EXPECT_EQ(book_entries()[1], (ShownRow{"bravo@two.example", "updated"}));
    EXPECT_EQ(book_entries().size(), 3u);
}

TEST_F(Edits, EditDuplicatingAnotherEntryLeavesOneEntryFewer) {
    book_with_notes(three);
    // The entry being edited is gone by the time the new address is found to be taken, so alpha is
    // lost and charlie keeps "third". The blank after the note answers the pause after the
    // message.
    ASSERT_EQ(visit("E1Ycharlie@three.example\rnew note\r Q"), -1) << out;
    EXPECT_NE(out.find("The address was already in the list."), std::string::npos);
    EXPECT_EQ(book_entries(), (std::vector<ShownRow>{{"bravo@two.example", "second"},
                                                     {"charlie@three.example", "third"}}));
}

TEST_F(Edits, EditTheOnlyEntryOfTheLastPageRedrawsTheFirstPage) {
    std::vector<ShownRow> ten;
    // One digit in each name keeps the order of the text the same as the order of the numbers.
    for (int i = 0; i < 10; i++) ten.push_back({"m" + std::to_string(i) + "@x.example", "n"});
    book_with_notes(ten);
    // M goes to the second page, which holds m9 alone. Editing it to a0 moves it to the front of
    // the book and leaves no entry at the place where that page began.
    ASSERT_EQ(visit("ME1Ya0@x.example\rmoved\rQ"), -1) << out;
    auto pages = list_pages(out);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[1][0].address, "m9@x.example");
    EXPECT_EQ(pages[2][0], (ShownRow{"a0@x.example", "moved"}));
    // The first page is now a0 and m0 to m7, nine rows, so m8 has moved on to the second page.
    EXPECT_EQ(pages[2][8].address, "m7@x.example");
    EXPECT_EQ(book_entries().size(), 10u);
}

TEST_F(Edits, OtherAddsWhenAskedAndSendsTheTypedAddress) {
    book_with_notes(three);
    // There is no Q at the end: handing over the address ends the visit.
    ASSERT_EQ(visit("Odelta@four.example\rYfriend\r"), -1) << out;
    EXPECT_EQ(sent(), "delta@four.example");
    EXPECT_EQ(book_entries().back(), (ShownRow{"delta@four.example", "friend"}));
}

TEST_F(Edits, OtherWithoutAddingLeavesTheBook) {
    book_with_notes(three);
    ASSERT_EQ(visit("Odelta@four.example\rN"), -1) << out;
    EXPECT_EQ(sent(), "delta@four.example");
    EXPECT_EQ(book_entries(), three);
}

TEST_F(Edits, OtherWithTheWordQuitIsHandedOverAsQuit) {
    // The typed word comes out in capitals, the same value that the Q command sends.
    ASSERT_EQ(visit("OQuit\rN"), -1) << out;
    EXPECT_EQ(sent(), "QUIT");
}

TEST_F(Edits, DeleteQuestionNamesTheAddress) {
    book_with_notes(three);
    // The 3 is taken without Enter, so the \r answers the question itself and picks its default,
    // No.
    ASSERT_EQ(visit("D3\rQ"), -1) << out;
    EXPECT_NE(out.find("Enter the number of the address to delete : 3\r\n"
                       "Delete: charlie@three.example   (y/N) ? No\r\n"),
              std::string::npos)
        << out;
}

TEST_F(Edits, EditQuestionNamesTheAddress) {
    book_with_notes(three);
    // Enter in place of a number picks the first entry. The default here is Yes, so the N has to
    // be typed.
    ASSERT_EQ(visit("E\rNQ"), -1) << out;
    EXPECT_NE(out.find("Enter the number of the address to edit : \r\n"
                       "Edit: alpha@one.example   (Y/n) ? No\r\n"),
              std::string::npos)
        << out;
}

}  // namespace
