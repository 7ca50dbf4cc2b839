// The converter's line reader and its reading of the maximum user number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/book_lines.h"
#include "pelvcnv/convert.h"

using namespace std::string_literals;

namespace {

// Feeds a string to the reader one byte at a time; pos remembers the place between calls.
struct Source {
    std::string data;
    size_t pos = 0;
    // The reader takes a plain function and a context pointer, so this is static and gets its
    // Source through ctx.
    static int get(void* ctx) {
        auto* s = static_cast<Source*>(ctx);
        if (s->pos >= s->data.size()) return -1;
        // Without the cast a byte of 0xFF could come out as -1, the value that means end of data.
        return static_cast<unsigned char>(s->data[s->pos++]);
    }
};

std::vector<std::string> lines_of(const std::string& data, size_t size) {
    Source src{data};
    BookLineReader reader(Source::get, &src);
    std::vector<std::string> lines;
    std::vector<char> buf(size + 8, '#');
    while (reader.read(buf.data(), size)) {
        // Nothing beyond the buffer is ever written.
        for (size_t i = size; i < buf.size(); i++) EXPECT_EQ(buf[i], '#');
        lines.emplace_back(buf.data());
        if (lines.size() > 100) break;
    }
    return lines;
}

struct LineCase {
    const char* what;
    std::string data;
    // Includes the closing NUL: 71 keeps 70 characters, 26 keeps 25, and 1 keeps none, so each
    // line comes back as "".
    size_t size;
    std::vector<std::string> lines;
};

TEST(CnvOldFileLines, ReadsLinesByTheBookRule) {
    const std::string long_line(10000, 'x');
    const LineCase cases[] = {
        {"CR LF ends", "Name\r\nA@b\r\nC@d\r\n", 71, {"Name", "A@b", "C@d"}},
        {"bare LF ends", "Name\nA@b\nC@d\n", 71, {"Name", "A@b", "C@d"}},
        {"no line end at the end", "Name\nA@b", 71, {"Name", "A@b"}},
        {"blank lines and leading blanks skipped",
         "Name\n\n  \r\n\t A@b\n\n\n   C@d\n\n", 71, {"Name", "A@b", "C@d"}},
        {"trailing blanks stay", "Name  \nA@b \n", 71, {"Name  ", "A@b "}},
        {"line 1 from the very first byte", "  Name\nA@b\n", 71,
         {"  Name", "A@b"}},
        {"empty first line", "\nA@b\n", 71, {"", "A@b"}},
        {"only CR: CR is ignored, one line", "Name\rA@b\rC@d\r", 71,
         {"NameA@bC@d"}},
        {"Ctrl-Z before more lines passed over", "Name\nA@b\n\x1a" "C@d\n", 71, {"Name", "A@b", "C@d"}},
        {"Ctrl-Z inside a line passed over", "Name\nA@\x1a" "b\n", 71, {"Name", "A@b"}},
        {"Ctrl-Z and white space at the end", "Name\nA@b\x1a\n \x1a", 71, {"Name", "A@b"}},
        {"NUL bytes ignored", "Na\0me\nA\0@b\n"s, 71, {"Name", "A@b"}},
        {"a line of NUL bytes counts as empty", "Name\n\0\0\nA@b\n"s, 71,
         {"Name", "A@b"}},
        {"long line cut, the rest dropped", "Name\n" + long_line + "\nA@b\n",
         71, {"Name", std::string(70, 'x'), "A@b"}},
        {"long line at the end without line end", "Name\n" + long_line, 71,
         {"Name", std::string(70, 'x')}},
        {"long first line", long_line + "\r\nA@b\r\n", 26,
         {std::string(25, 'x'), "A@b"}},
        {"one-byte buffer", "Name\nA@b\n", 1, {"", ""}},
        {"empty file", "", 71, {}},
        {"only white space after the name", "Name\r\n \r\n\t\r\n", 71, {"Name"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lines_of(c.data, c.size), c.lines) << c.what;
    }
}

// Blanks, one sign, then digits up to the first other character; no digits give 0, as in "- 5",
// where a blank follows the sign. Values are held between -65535 and 65535, so even 26 nines
// cannot overflow.
TEST(CnvReadMaximum, ReadsLikeTheOldNumberReader) {
    const struct {
        const char* arg;
        long value;
    } cases[] = {
        {"8", 8},          {"0", 0},         {"  8", 8},        {"\t 12", 12},
        {"+8", 8},         {"-3", -3},       {"-0", 0},         {"8abc", 8},
        {"abc", 0},        {"", 0},          {"- 5", 0},        {"+", 0},
        {"007", 7},        {"65535", 65535}, {"65536", 65535},
        {"99999999999999999999999999", 65535},
        {"-99999999999999999999999999", -65535},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cnv_read_maximum(c.arg), c.value) << '"' << c.arg << '"';
    }
}

}  // namespace
