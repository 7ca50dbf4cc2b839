// The book line reader: lines of a book file or of ADDRESS.DAT, read into
// fixed fields without ever running past them.
#include "pelvane/book_internal.h"

namespace {

const int CTRL_Z = 0x1a;

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'; }

// A whole book as the door writes one: the name line and a line pair per
// entry, every line ended.  A writer cut short seldom leaves that shape.
constexpr long kBookMaxBytes = 16L * 1024 * 1024;
bool whole_book(const char* path) {
    long lines = host_whole_lines(path, kBookMaxBytes);
    return lines >= 1 && lines % 2 == 1;
}

}  // namespace

bool BookReader::open(const char* path) {
    close();
    return in_.open_replaced(path, whole_book);
}

void BookReader::close() {
    in_.close();
    held_ = -2;
    ended_ = false;
}

int BookReader::next() {
    if (held_ != -2) {
        int c = held_;
        held_ = -2;
        return c;
    }
    while (!ended_) {
        int c = in_.get();
        if (c < 0 || c == CTRL_Z) {
            ended_ = true;
            break;
        }
        // CR is ignored wherever it stands; NUL too, as a NUL cannot be
        // part of a text field (it would end the text in the middle).
        if (c == '\r' || c == 0) continue;
        return c;
    }
    return -1;
}

int BookReader::peek() {
    if (held_ == -2) held_ = next();
    return held_;
}

bool BookReader::read_line(char* dst, size_t size) {
    size_t len = 0;
    if (size) dst[0] = '\0';
    int c = next();
    if (c < 0) return false;
    for (; c >= 0 && c != '\n'; c = next())
        if (len + 1 < size) dst[len++] = static_cast<char>(c);
    if (size) dst[len] = '\0';
    while (is_space(peek())) next();
    return true;
}
