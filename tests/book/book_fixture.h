// The book tests' common ground: a scratch folder as the door's current
// directory, caller 12 "JOHN DOE", a fake terminal with keys for pauses,
// and a look at the book in memory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/bounded.h"
#include "mylibs/bbsiovars.h"
#include "pelvane/book_internal.h"
#include "pelvane/pelvane.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/scratch_files.h"

using Entries = std::vector<std::pair<std::string, std::string>>;

class BookTest : public ::testing::Test {
protected:
    static constexpr int KEYS = 50;
    ScratchDir dir;
    InDir here{dir.path()};
    FakeTerminal term;

    void SetUp() override {
        bbsio_reset_all();
        user_number = 12;
        copy_field(user_name, "JOHN DOE");
        copy_field(c_info, "\1c");
        book_clear();
        book_entry_alloc_reset();
        term.keys(std::string(KEYS, '\r'));
    }
    void TearDown() override {
        book_clear();
        book_entry_alloc_reset();
        host_sys = host_sys_real;
    }

    int pauses() const { return KEYS - static_cast<int>(term.pending()); }
    std::string book_file() const { return read_bytes(dir / "PV12.ADD"); }
    void put_book(const std::string& bytes) const { write_bytes(dir / "PV12.ADD", bytes); }

    static Entries entries() {
        Entries e;
        for (const AddressEntry* p = head; p; p = p->next) e.emplace_back(p->address, p->note);
        return e;
    }
    static void fill(const Entries& e) {
        for (auto& p : e) add_address(p.first.c_str(), p.second.c_str());
    }
};

// A literal's bytes, NULs included.
template <size_t N>
std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// Book file text from lines: each followed by CR LF.
inline std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string s;
    for (auto& l : lines) s += l + "\r\n";
    return s;
}
