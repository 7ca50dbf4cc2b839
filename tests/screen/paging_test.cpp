// Paging through the book and picking by number: which rows each drawing
// shows after each command, and which address is handed over.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "pelvane/pelvane.h"
#include "tests/screen/screen_fixture.h"

namespace {

// Numbers start at 1, as on the screen, and 0 gives an empty book.
std::vector<std::string> boxes(int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; i++) v.push_back(box(i));
    return v;
}

// Must stay above paging_cases, which copies it: objects at this level in one file are initialised
// in the order they are defined.
const std::vector<std::string> empty_page = rows({});

// One visit: a book of numbered boxes, the keys typed, and what must have come of it.
struct PagingCase {
    const char* name;
    int entries;
    std::string keys;
    // The addresses of each drawing in order, the first one on entry included. Each has nine rows,
    // unused ones being Empty.
    std::vector<std::vector<std::string>> drawings;
    std::string sent;
    std::vector<int> book_after;   // numbers of the boxes left, in order
};

// googletest finds this by the type's namespace, so it must stay in the same one as PagingCase.
// Without it a failure would show the raw bytes of the struct.
void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }

class Paging : public ScreenVisit, public ::testing::WithParamInterface<PagingCase> {};

// The book_after list for a case that leaves the first n boxes in place.
std::vector<int> upto(int n) {
    std::vector<int> v;
    for (int i = 1; i <= n; i++) v.push_back(i);
    return v;
}

TEST_P(Paging, DrawingsSentAndBook) {
    const PagingCase& c = GetParam();
    book(boxes(c.entries));
    // If the visit does not end as expected its output cannot be judged, so the test stops here
    // and prints it.
    ASSERT_EQ(visit(c.keys), -1) << out;

    std::vector<std::vector<std::string>> shown;
    for (const ShownPage& p : list_pages(out)) shown.push_back(addresses_of(p));
    // The whole list is compared, so one drawing too many or too few fails as well as a wrong row.
    EXPECT_EQ(shown, c.drawings);
    EXPECT_EQ(sent(), c.sent);
    std::vector<std::string> expected_book;
    for (int i : c.book_after) expected_book.push_back(box(i));
    // The order counts too, which shows that a delete in the middle leaves the rest sorted.
    EXPECT_EQ(book_addresses(), expected_book);
}

// With 12 boxes, M shows 10 to 12, so 2 picks box 9 + 2 = 11. A number past the last entry picks
// the last: 7 on a page of three gives box 3. Paging on from the last page goes back to the first.
// After a delete the page starts at the same entry, or at the next one if its first was deleted:
// with box 10 gone, it begins at 11.
const PagingCase paging_cases[] = {
    {"EmptyBookMoreAndEnterShowTheSamePage", 0, "M\rQ", {empty_page, empty_page, empty_page}, "QUIT", {}},
    {"NineEntriesMoreShowsTheFirstPageAgain", 9, "MQ", {range(1, 9), range(1, 9)}, "QUIT", upto(9)},
    {"TenEntriesMoreThenMoreAgain", 10, "MMQ", {range(1, 9), rows({10}), range(1, 9)}, "QUIT", upto(10)},
    {"EnterPagesLikeMore", 10, "\r\rQ", {range(1, 9), rows({10}), range(1, 9)}, "QUIT", upto(10)},
    {"BeginningFromTheSecondPage", 10, "MBQ", {range(1, 9), rows({10}), range(1, 9)}, "QUIT", upto(10)},
    {"HelpLeavesTheCursorSoTheNextPageFollows", 10, "H Q", {range(1, 9), rows({10})}, "QUIT", upto(10)},
    {"BlankOtherLeavesTheCursorSoTheNextPageFollows", 10, "O\rQ", {range(1, 9), rows({10})}, "QUIT", upto(10)},
    {"SevenOnAPageOfThreeSendsTheThird", 3, "7", {range(1, 3)}, box(3), upto(3)},
    {"NumberPicksOnThePageShown", 12, "M2", {range(1, 9), range(10, 12)}, box(11), upto(12)},
    {"NumberOnTheFirstPage", 12, "5", {range(1, 9)}, box(5), upto(12)},
    {"QuitSendsQuit", 2, "Q", {range(1, 2)}, "QUIT", upto(2)},
    // Ctrl-C ends the read it came in; the screen goes on with the next pass
    {"CtrlCAtTheMenuActsAsEnterOnce", 10, "\x03Q", {range(1, 9), rows({10})}, "QUIT", upto(10)},
    {"CtrlCAtTheHelpPauseGoesOn", 10, "H\x03Q", {range(1, 9), rows({10})}, "QUIT", upto(10)},
    {"CtrlCAtOtherIsABlankAnswer", 10, "O\x03Q", {range(1, 9), rows({10})}, "QUIT", upto(10)},
    {"CtrlCAtTheEditAddressChangesNothing", 3, "E1Y\x03Q", {range(1, 3), range(1, 3)}, "QUIT", upto(3)},
    // Delete
    {"EnterAtTheDeletePromptPicksTheFirstEntry", 3, "D\rYQ", {range(1, 3), rows({2, 3})}, "QUIT", {2, 3}},
    {"DeleteAnsweredNoKeepsTheBook", 3, "D2\rQ", {range(1, 3), range(1, 3)}, "QUIT", upto(3)},
    {"DeleteInsideThePage", 12, "MD2YQ", {range(1, 9), range(10, 12), rows({10, 12})}, "QUIT",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}},
    {"DeleteFirstOfSecondPageRedrawsFromTheNext", 12, "MD1YQ", {range(1, 9), range(10, 12), rows({11, 12})},
     "QUIT", {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12}},
    {"DeleteTheOnlyEntryOfTheLastPageShowsTheFirstPage", 10, "MD1YQ", {range(1, 9), rows({10}), range(1, 9)},
     "QUIT", upto(9)},
    {"DeleteTheLastEntryOfTheBookLeavesAnEmptyPage", 1, "D1YQ", {rows({1}), empty_page}, "QUIT", {}},
    {"DeleteNumberPastTheEndPicksTheLast", 3, "D9YQ", {range(1, 3), rows({1, 2})}, "QUIT", {1, 2}},
    // Edit: blank answers and No change nothing
    {"EditAnsweredNoRedrawsThePage", 3, "E2NQ", {range(1, 3), range(1, 3)}, "QUIT", upto(3)},
    {"EditWithBlankAddressStartsAtThePickedEntry", 3, "E2Y\rQ", {range(1, 3), rows({2, 3})}, "QUIT", upto(3)},
    {"EditBlankOnTheOnlyEntryOfTheLastPageShowsTheFirstPage", 10, "ME1Y\rQ",
     {range(1, 9), rows({10}), range(1, 9)}, "QUIT", upto(10)},
};

// The case name becomes part of the test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Screen, Paging, ::testing::ValuesIn(paging_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- picking in an empty book touches nothing and tells the caller

class EmptyBookPick : public ScreenVisit, public ::testing::WithParamInterface<const char*> {};

TEST_P(EmptyBookPick, MessageThenTheNextPass) {
    // The blank answers the pause after the message. Q then reaches the menu of the next pass.
    ASSERT_EQ(visit(std::string(GetParam()) + " Q"), -1) << out;
    EXPECT_NE(out.find("Your address book is empty: there is no address to pick.\r\n[Hit a key] "),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Enter the number"), std::string::npos) << "no number is asked for";
    // One drawing before the message and one after it.
    EXPECT_EQ(list_pages(out).size(), 2u);
    EXPECT_EQ(sent(), "QUIT");
    EXPECT_EQ(head, nullptr);
}

// E and D would ask for a number and 1 and 9 pick directly, so both ways to an entry are tried
// with nothing there.
INSTANTIATE_TEST_SUITE_P(Screen, EmptyBookPick, ::testing::Values("E", "D", "1", "9"));

}  // namespace
