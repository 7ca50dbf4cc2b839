// Faults the fuzz targets found in the address book store, kept as tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/bounded.h"
#include "pelvane/pelvane.h"
#include "tests/support/door_terminal.h"
#include "tests/support/scratch_files.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries entries() {
    Entries e;
    for (const AddressEntry* p = head; p; p = p->next) e.push_back({p->address, p->note});
    return e;
}

class BookFuzzFindings : public DoorTerminalTest {
protected:
    ScratchDir dir;
    std::unique_ptr<InDir> in_dir;
    void SetUp() override {
        DoorTerminalTest::SetUp();
        caller(UM_ANSI | UM_COLOR);
        in_dir = std::make_unique<InDir>(dir.path());
        pelvane_settings_defaults();
        user_number = 12;
        copy_field(user_name, "JOHN DOE");
        book_clear();
    }
    void TearDown() override {
        book_clear();
        in_dir.reset();
        DoorTerminalTest::TearDown();
    }
    // Writes the book and loads it again, as the next visit would.
    Entries next_visit() {
        EXPECT_EQ(write_user(), 0);
        book_clear();
        term.keys(std::string(4, ' '));
        read_add("NONE");
        return entries();
    }
};

// Typed text with blanks in front: the book file cannot keep them (reading
// skips the white space before every line), so the entry is stored without
// them and the next visit finds the same book, without duplicates.
TEST_F(BookFuzzFindings, WhiteSpaceInFrontOfATypedEntryIsNotStored) {
    const struct {
        const char* name;
        Entries before;
        std::pair<const char*, const char*> added;
        Entries want;
    } cases[] = {
        {"address", {}, {"  lead@x", "note"}, {{"lead@x", "note"}}},
        {"note", {}, {"lead@x", "   spaced note"}, {{"lead@x", "spaced note"}}},
        {"tab and form feed", {}, {"\t\f a@b", "\v n"}, {{"a@b", "n"}}},
        {"blanks inside and behind stay", {}, {" Jo Ann@1:2/3  ", "a  b "}, {{"Jo Ann@1:2/3  ", "a  b "}}},
        {"a duplicate once the blanks are gone", {{"bob@x", "first"}}, {"  BOB@x", "second"}, {{"bob@x", "first"}}},
        {"sorted by the address without them", {{"b@x", "b"}}, {"   a@x", "a"}, {{"a@x", "a"}, {"b@x", "b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        book_clear();
        // Each case a first visit: no book on disk, none loaded.
        std::remove("PV12.ADD");
        for (const auto& e : c.before) add_address(e.first.c_str(), e.second.c_str());
        term.keys(" ");   // the duplicate message pauses
        add_address(c.added.first, c.added.second);
        EXPECT_EQ(entries(), c.want);
        EXPECT_EQ(next_visit(), c.want);
        EXPECT_EQ(term.out.find("doesn't match"), std::string::npos);
    }
}

}  // namespace
