// The book in memory: the comparison, sorted adding, duplicates, deleting.
#include "tests/book/book_fixture.h"

namespace {

// Only the sign of a comparison result matters to these tests, so any size of difference is
// brought down to -1, 0 or 1: 25 gives 1 - 0 = 1 and -25 gives 0 - 1 = -1.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(BookCompare, FoldsLettersOnlyAndPutsAProperBeginningFirst) {
    const struct {
        const char* a;
        const char* b;
        int want;
    } cases[] = {
        {"abc", "ABC", 0},
        {"", "", 0},
        {"abc", "abd", -1},
        {"ab", "abc", -1},         // proper beginning first
        {"", "a", -1},
        {"Zed", "_under", -1},     // '_' lies above 'Z'
        {"zed", "_under", -1},     // also after folding
        {"[", "a", 1},             // '[' (0x5b) above 'A'..'Z'
        {"`", "a", 1},             // '`' (0x60) is not folded; 'a' becomes 0x41
        {"\x82", "z", 1},          // unsigned: 0x82 above 'Z'
        {"\xe4", "\xc4", 1},       // nothing outside a-z is folded
        {"QUIT", "quit", 0},
        {"None", "NONE", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(sign(book_compare(c.a, c.b)), c.want);
        // The swapped call must give the opposite sign. A comparison that is right in one order
        // only would let sorted adding put entries in different places depending on which one came
        // first.
        EXPECT_EQ(sign(book_compare(c.b, c.a)), -c.want);
    }
}

using BookList = BookTest;

TEST_F(BookList, AddKeepsTheBookOrderedUnderTheComparison) {
    fill({{"_last@bbs", "u"},
          {"zeta@bbs", "z"},
          {"Alpha@bbs", "a"},
          {"alp", "prefix"},
          {"Zeta@bbs.x", "longer"},
          {"\x82lan@bbs", "high"},
          {"bravo@bbs", "b"}});
    Entries want = {{"alp", "prefix"},         {"Alpha@bbs", "a"}, {"bravo@bbs", "b"},
                    {"zeta@bbs", "z"},         {"Zeta@bbs.x", "longer"}, {"_last@bbs", "u"},
                    {"\x82lan@bbs", "high"}};
    EXPECT_EQ(entries(), want);
    EXPECT_EQ(pauses(), 0);
}

TEST_F(BookList, DuplicateInOtherCaseIsRefusedWithItsMessage) {
    fill({{"Sysop@MyBBS", "first"}, {"other@x.org", "o"}});
    // Drops earlier output, so the message searched for below must come from the refused add.
    term.take_output();
    add_address("SYSOP@mybbs", "second");
    EXPECT_NE(term.out.find("The address was already in the list."), std::string::npos);
    EXPECT_EQ(pauses(), 1);
    // The entry already in the book keeps its own spelling and note; nothing is merged from the
    // refused one.
    Entries want = {{"other@x.org", "o"}, {"Sysop@MyBBS", "first"}};
    EXPECT_EQ(entries(), want);
}

TEST_F(BookList, FieldsAreCutToTheirSize) {
    std::string longer(200, 'a');
    add_address(longer.c_str(), longer.c_str());
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(std::string(head->address), std::string(74, 'a'));
    EXPECT_EQ(std::string(head->note), std::string(39, 'a'));
}

TEST_F(BookList, NoMemoryWhileAddingLeavesTheBookAlone) {
    fill({{"a@b", "1"}});
    // The hook is swapped after fill, so the first entry gets real memory and only the next add
    // meets a null pointer.
    book_entry_alloc = [] { return static_cast<AddressEntry*>(nullptr); };
    add_address("c@d", "2");
    EXPECT_NE(term.out.find("Insufficient memory available to load address file."), std::string::npos);
    EXPECT_EQ(pauses(), 1);
    EXPECT_EQ(entries(), (Entries{{"a@b", "1"}}));
}

TEST_F(BookList, DeleteWithAndWithoutPredecessor) {
    const struct {
        const char* what;
        int index;        // entry to delete
        bool give_prev;
        Entries left;
    } cases[] = {
        {"head, prev null", 0, false, {{"b", "2"}, {"c", "3"}}},
        {"middle, prev null", 1, false, {{"a", "1"}, {"c", "3"}}},
        {"last, prev null", 2, false, {{"a", "1"}, {"b", "2"}}},
        {"middle, prev given", 1, true, {{"a", "1"}, {"c", "3"}}},
        {"last, prev given", 2, true, {{"a", "1"}, {"b", "2"}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        book_clear();
        fill({{"a", "1"}, {"b", "2"}, {"c", "3"}});
        AddressEntry* prev = nullptr;
        AddressEntry* e = head;
        // Walks prev one step behind e: for index 2 it ends with prev at "b" and e at "c". With
        // index 0 the loop does not run and prev stays null.
        for (int i = 0; i < c.index; i++) prev = e, e = e->next;
        // A null prev for a middle or last entry makes del_address find the predecessor itself.
        del_address(c.give_prev ? prev : nullptr, e);
        EXPECT_EQ(entries(), c.left);
    }
}

TEST_F(BookList, DeleteRemovesTheEntryPassedInEvenInAnUnsortedBook) {
    // A loaded book keeps its file order; two entries may even look alike.
    put_book(crlf_lines({"JOHN DOE", "zz", "1", "aa", "2", "mm", "3", "aa", "4"}));
    read_add("NONE");
    // The fourth entry, "aa" with note "4". Its address equals that of the second entry, so a
    // delete that searched by address would take out note "2" instead.
    AddressEntry* second_aa = head->next->next->next;
    del_address(nullptr, second_aa);
    EXPECT_EQ(entries(), (Entries{{"zz", "1"}, {"aa", "2"}, {"mm", "3"}}));
    del_address(nullptr, head->next);
    EXPECT_EQ(entries(), (Entries{{"zz", "1"}, {"mm", "3"}}));
}

TEST_F(BookList, DeletingTheOnlyEntryEmptiesTheBook) {
    fill({{"a", "1"}});
    // No predecessor exists whose next could be relinked, so head itself has to change.
    del_address(nullptr, head);
    EXPECT_EQ(head, nullptr);
}

}  // namespace
