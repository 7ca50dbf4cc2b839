// The book line reader (rules in book_lines.h).
#include "book/book_lines.h"

namespace {

constexpr int END = -1;
constexpr int CTRL_Z = 0x1a;

// A whole book as the door writes one: the name line and a line pair per
// entry, every line ended.  A writer cut short seldom leaves that shape.
constexpr long kBookMaxBytes = 16L * 1024 * 1024;
bool whole_book(const char* path) {
    long lines = host_whole_lines(path, kBookMaxBytes);
    return lines >= 1 && lines % 2 == 1;
}

}  // namespace

bool book_is_white(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

const char* book_skip_white(const char* text) {
    while (book_is_white(*text)) text++;
    return text;
}

bool book_is_blank(const char* text) { return *book_skip_white(text) == '\0'; }

int BookLineReader::raw() {
    if (ahead_at_ < ahead_.size()) return static_cast<unsigned char>(ahead_[ahead_at_++]);
    return get_(ctx_);
}

// Reads ahead (kept for raw()) up to the first byte that is not white
// space or Ctrl-Z.  A byte found so once is remembered, so a run of Ctrl-Z
// bytes before it is not read ahead again for each.
bool BookLineReader::only_blank_follows() {
    if (content_at_ > ahead_at_) return false;
    ahead_.erase(0, ahead_at_);
    ahead_at_ = content_at_ = 0;
    for (size_t i = 0;; i++) {
        int c;
        if (i < ahead_.size()) {
            c = static_cast<unsigned char>(ahead_[i]);
        } else {
            c = get_(ctx_);
            if (c < 0) return true;
            ahead_ += static_cast<char>(c);
        }
        if (!book_is_white(c) && c != CTRL_Z && c != '\0') {
            content_at_ = i + 1;
            return false;
        }
    }
}

int BookLineReader::next() {
    if (held_ != -2) {
        int c = held_;
        held_ = -2;
        return c;
    }
    while (!ended_) {
        int c = raw();
        if (c == CTRL_Z && !only_blank_follows()) continue;
        if (c < 0 || c == CTRL_Z) {
            ended_ = true;
            break;
        }
        if (c == '\r' || c == '\0') continue;
        return c;
    }
    return END;
}

int BookLineReader::peek() {
    if (held_ == -2) held_ = next();
    return held_;
}

void BookLineReader::skip_blank() {
    first_ = false;
    while (book_is_white(peek())) next();
}

bool BookLineReader::read(char* buf, size_t size, size_t* length) {
    if (size > 0) buf[0] = '\0';
    if (length) *length = 0;
    int c = next();
    if (!first_) {
        while (book_is_white(c)) c = next();
    }
    first_ = false;
    if (c == END) return false;
    size_t len = 0, whole = 0;
    for (; c != END && c != '\n'; c = next(), whole++) {
        if (len + 1 < size) buf[len++] = static_cast<char>(c);
    }
    line_ended_ = c == '\n';
    if (size > 0) buf[len] = '\0';
    if (length) *length = whole;
    return true;
}

bool BookFileReader::open(const char* path) {
    close();
    return in_.open_replaced(path, whole_book);
}

void BookFileReader::close() {
    in_.close();
    lines_ = BookLineReader(get, this);
    image_ = nullptr;
    compared_ = 0;
    differs_ = false;
}

int BookFileReader::get(void* ctx) {
    BookFileReader& r = *static_cast<BookFileReader*>(ctx);
    int c = r.in_.get();
    if (c >= 0 && r.image_ && !r.differs_) {
        const std::string& image = *r.image_;
        r.differs_ = r.compared_ >= image.size() || static_cast<unsigned char>(image[r.compared_]) != c;
        r.compared_++;
    }
    return c;
}

void BookFileReader::compare_with(const std::string* image) {
    image_ = image;
    compared_ = 0;
    differs_ = false;
}

bool BookFileReader::identical() {
    if (!image_) return false;
    while (!differs_ && get(this) >= 0) {
    }
    return !differs_ && !in_.failed() && compared_ == image_->size();
}

bool BookFileReader::read_line(char* dst, size_t size, size_t* length) {
    bool got = lines_.read(dst, size, length);
    if (got) lines_.skip_blank();
    return got;
}
