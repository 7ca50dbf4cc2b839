// The book file's name, both ways (see book_name.h).
#include "book/book_name.h"

#include <cctype>

#include "common/bounded.h"

void book_path(char* out, size_t size, long user) { format_bounded(out, size, "PV%ld.ADD", user); }

long book_user_of(const char* name) {
    auto up = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    if (up(name[0]) != 'P' || up(name[1]) != 'V') return -1;
    const char* p = name + 2;
    if (*p < '1' || *p > '9') return -1;   // no leading zeros: the door never writes PV012.ADD
    long n = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        n = n * 10 + (*p - '0');
        if (n > BOOK_MAX_USER) return -1;
    }
    if (p[0] != '.' || up(p[1]) != 'A' || up(p[2]) != 'D' || up(p[3]) != 'D' || p[4]) return -1;
    return n;
}
