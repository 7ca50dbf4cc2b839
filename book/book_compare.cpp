// The book comparison (see book_compare.h).
#include "book/book_compare.h"

namespace {

// Only a-z are folded; every other byte, including those above 127, keeps
// its value, so the order does not depend on the host's locale.
unsigned fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

}  // namespace

int book_compare(const char* a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (;; p++, q++) {
        unsigned x = fold(*p), y = fold(*q);
        // The terminating NUL is the smallest byte, so a proper beginning
        // sorts first.
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}
