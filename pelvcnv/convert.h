// The converter of release 1.0 address files: every USER<n>.ADD from user
// number 0 up to a maximum becomes a book PV<n>.ADD, each address with the
// note "None", in the old file's order.  The old files are left in place.
//
// Its state (the list of the user number being converted, the owner's name,
// the output sink and the allocator) is gathered in one place so that tests
// can reset it and replace the replaceable parts.
#pragma once

#include <cstddef>

// Sizes of the in-memory data.  The name buffer holds the longest name the
// BBS hands the door (25 characters): a longer name line could never match
// a caller, and its first 25 characters are what the door compares.
enum {
    CNV_ADDRESS_LEN = 70,   // characters of an address
    CNV_NOTE_LEN = 39,      // characters of a note (the book's note field)
    CNV_NAME_LEN = 25,      // characters of the owner's name
    CNV_MAX_USER = 65535,   // the largest user number a door can be given
};

// Exit codes of the converter.
enum {
    CNV_EXIT_DONE = 0,      // the run completed and every book was written
    CNV_EXIT_USAGE = 1,     // not exactly one argument
    CNV_EXIT_FAILED = 2,    // the run completed but a book could not be written
};

struct CnvEntry {
    char address[CNV_ADDRESS_LEN + 1];
    char note[CNV_NOTE_LEN + 1];
    CnvEntry* next;
};

struct CnvState {
    CnvEntry* head;                   // entries of the current user number
    char name[CNV_NAME_LEN + 1];      // owner's name line
    void (*out)(const char* text);    // progress text (stdout by default)
    CnvEntry* (*alloc)();             // one entry from new, nullptr when out
                                      // of memory (released with delete)
};
extern CnvState cnv;

// Puts the state back as at program start (default sink and allocator).
void cnv_reset();

// The maximum user number of the argument: leading white space and a sign
// allowed, reading stops at the first byte that is not a digit, no digits
// read as 0.  Negative results mean "convert nothing"; values above
// CNV_MAX_USER are taken as CNV_MAX_USER (the number cannot overflow).
long cnv_read_maximum(const char* arg);

// Result of converting one user number.
enum CnvResult { CNV_MISSING, CNV_CONVERTED, CNV_FAILED };

// Converts USER<n>.ADD of the current directory into PV<n>.ADD, printing
// its progress.
CnvResult cnv_convert_user(long n);

// Converts every user number from 0 to maximum and prints the closing
// lines; returns the exit code.
int cnv_run(long maximum);

// The whole program: argument check, then cnv_run.
int pelvcnv_main(int argc, char** argv);
