// A converted book is what the door expects: the door's own loader accepts
// its name line and shows its entries in the converted order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/bounded.h"
#include "mylibs/bbsiovars.h"
#include "pelvane/pelvane.h"
#include "tests/cnv/cnv_fixture.h"
#include "tests/support/fake_terminal.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Copies the door's global list in link order, so the comparison checks the order of the entries
// as well as their text.
Entries loaded_entries() {
    Entries e;
    for (const AddressEntry* p = head; p; p = p->next) e.emplace_back(p->address, p->note);
    return e;
}

// Deletes from the front until head is null, so del_address has to move head on each time; an
// empty book needs no call.
void free_book() {
    while (head) del_address(nullptr, head);
}

TEST(CnvDoorLoad, ConvertedBookIsLoadedUnchanged) {
    const std::string long_name = "Bartholomew Featherstonehaugh-Smythe";
    const struct {
        const char* what;
        std::string old_file;
        std::string caller;
        Entries entries;
    } cases[] = {
        {"addresses in the old order", "John Doe\r\nzz@z.example\r\naa@a.example\r\n1:2/3\r\n",
         "JOHN DOE",
         {{"zz@z.example", "None"}, {"aa@a.example", "None"}, {"1:2/3", "None"}}},
        {"a long name cut to what the BBS hands the door",
         long_name + "\r\nb@f.example\r\n", long_name.substr(0, 25),
         {{"b@f.example", "None"}}},
        {"only the name line", "Solo Caller\r\n", "Solo Caller", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CnvDir dir;
        dir.write("USER12.ADD", c.old_file);
        CnvRun run = run_cnv(dir, {"12"});
        ASSERT_EQ(run.code, 0);
        const std::string book = dir.read("PV12.ADD");

        auto saved = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        {
            FakeTerminal term;
            term.keys(std::string(10, '\r'));  // for any pause
            bbsio_reset_all();
            user_number = 12;
            copy_field(user_name, c.caller.c_str());
            free_book();
            read_add("NONE");
            EXPECT_EQ(term.out.find("doesn't match"), std::string::npos) << term.out;
            EXPECT_EQ(term.out.find("Failed"), std::string::npos) << term.out;
            EXPECT_EQ(term.pending(), 10u);  // no pause: nothing went wrong
            EXPECT_EQ(loaded_entries(), c.entries);
            free_book();
        }
        std::filesystem::current_path(saved);
        EXPECT_EQ(dir.read("PV12.ADD"), book);  // loading rewrote nothing
    }
}

}  // namespace
