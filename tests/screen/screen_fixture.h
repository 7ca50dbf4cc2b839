// In-process visits to the session screen: a caller with a book, scripted
// keys on the fake terminal, an exec directory with the compiler stand-in,
// and readers for what the caller saw (the list pages) and what was sent.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_terminal.h"

// One row of the table as the caller sees it (blanks at the end dropped).
struct ShownRow {
    std::string address;
    std::string note;
    bool operator==(const ShownRow& o) const { return address == o.address && note == o.note; }
};

// A drawing of the list: its nine rows.
using ShownPage = std::vector<ShownRow>;

// The rows of every list drawing in `out` (a caller without ANSI), in order.
std::vector<ShownPage> list_pages(const std::string& out);
// Only the addresses of a drawing, "Empty" for an empty row.
std::vector<std::string> addresses_of(const ShownPage& page);

class ScreenVisit : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Book entries in the order given (add_address sorts them).
    void book(const std::vector<std::string>& addresses);
    void book_with_notes(const std::vector<ShownRow>& entries);
    // Runs showuser with the keys; returns -1 when it returned, else the
    // exit code of a forced end.
    int visit(const std::string& keys, const char* mode_word = "EMAIL");

    std::vector<std::string> book_addresses() const;
    std::vector<ShownRow> book_entries() const;
    // The script the hand-off wrote (empty when none).
    std::string script() const;
    // The address in the script's setstr line, "QUIT" for the Quit form.
    std::string sent() const;

    FakeTerminal term;
    std::string exec;   // exec directory, ends in '/'
    std::string out;    // what the caller saw
    char tz[16] = "TZ=UTC0";
};

// Numbered sample addresses "boxNN@node.example", which sort by number.
std::string box(int i);
// The addresses of a drawing holding the given entries in rows 1.., the
// rest "Empty"; range(a, b) holds the entries a to b.
std::vector<std::string> rows(std::vector<int> numbers);
std::vector<std::string> range(int from, int to);
