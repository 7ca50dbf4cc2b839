// Line reader for release 1.0 address files (rules in line_reader.h).
#include "pelvcnv/line_reader.h"

namespace {
constexpr int kEnd = -1;
constexpr int kCtrlZ = 0x1A;

bool is_white(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
           c == '\f';
}
}  // namespace

// After a negative value or Ctrl-Z, get_ is not called again and every later call returns kEnd.
int CnvLineReader::next() {
    while (!ended_) {
        int c = get_(ctx_);
        if (c < 0 || c == kCtrlZ) {
            ended_ = true;
            break;
        }
        if (c == '\r' || c == '\0') continue;
        return c;
    }
    return kEnd;
}

bool CnvLineReader::read(char* buf, size_t size) {
    if (size > 0) buf[0] = '\0';
    int c = next();
    // Skipping white space also passes LFs, which is how blank lines vanish.
    if (!first_) {
        while (is_white(c)) c = next();
    }
    first_ = false;
    // A last line without an LF still counts as read.
    if (c == kEnd) return false;
    size_t len = 0;
    for (; c != kEnd && c != '\n'; c = next()) {
        // A full buffer does not end the loop: size 71 keeps 70 characters.
        if (len + 1 < size) buf[len++] = static_cast<char>(c);
    }
    if (size > 0) buf[len] = '\0';
    return true;
}
