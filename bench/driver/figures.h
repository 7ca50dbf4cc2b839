// The measured figures.  Each adds its rows to the table; a figure that
// cannot be taken (a program that does not run as expected) adds a row
// saying why instead.
#pragma once

#include <string>

#include "bench/driver/table.h"

struct BenchOptions {
    std::string bin_dir;   // the built door, compiler stand-in and references
    int runs = 30;         // visits of each kind (medians)
    int keys = 1000;       // keys for each echo figure
    int wait_s = 10;       // length of each idle wait
    // A folder on another file system (a network volume): the small visit
    // is measured there too, beside the one on /tmp.
    std::string shared_dir;
};

// 1, 2a, 2b: whole visits, small and 10,000-entry books, and the compiler
// stand-in alone; 1s: the small visit in a tree in shared_dir.
void visit_figures(const BenchOptions& options, Table& table);
// 3a, 3b: key-to-echo latency at the menu and in the line editor.
void echo_figures(const BenchOptions& options, Table& table);
// 4a-4d: processor time while the door waits for a key.
void wait_figures(const BenchOptions& options, Table& table);
// 5a, 5b: bytes written for one page against its visible characters.
void page_figures(const BenchOptions& options, Table& table);
