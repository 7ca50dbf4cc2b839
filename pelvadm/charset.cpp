// Code page 437 <-> UTF-8, through the glyph table a DOS screen shows.
#include "pelvadm/charset.h"

#include <cstdint>
#include <map>

#include "common/bounded.h"
#include "common/cp437.h"

namespace {

// Characters back to bytes: the printable ASCII range and the upper half.
// The glyphs of the control bytes are not taken back: a book holds none.
const std::map<uint32_t, unsigned char>& reverse_table() {
    static const std::map<uint32_t, unsigned char> table = [] {
        std::map<uint32_t, unsigned char> t;
        for (unsigned b = 0x20; b < 0x7f; b++) t[b] = static_cast<unsigned char>(b);
        for (unsigned b = 0x80; b < 0x100; b++) t[cp437_glyphs[b]] = static_cast<unsigned char>(b);
        return t;
    }();
    return table;
}

// One code point from s at i; false on a malformed sequence.
bool decode(const std::string& s, size_t& i, uint32_t& cp) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (more < 0) return false;
    cp = more == 0 ? c : more == 1 ? (c & 0x1f) : more == 2 ? (c & 0x0f) : (c & 0x07);
    i++;
    for (int k = 0; k < more; k++, i++) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) return false;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3f);
    }
    static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    return cp >= least[more] && cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff);
}

}  // namespace

std::string cp437_to_utf8(const char* text) {
    std::string out;
    char u[kCp437Utf8Max];
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        out.append(u, cp437_glyph_utf8(*p, u));
    return out;
}

bool utf8_to_cp437(const std::string& text, std::string& out, std::string& why) {
    out.clear();
    const auto& table = reverse_table();
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        if (!decode(text, i, cp)) {
            why = "is not UTF-8";
            return false;
        }
        auto it = table.find(cp);
        if (it == table.end()) {
            char buf[96];
            if (cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp < 0xa0))
                format_bounded(buf, sizeof buf, "holds the control character U+%04X", static_cast<unsigned>(cp));
            else
                format_bounded(buf, sizeof buf, "holds U+%04X, a character code page 437 does not have",
                               static_cast<unsigned>(cp));
            why = buf;
            return false;
        }
        out += static_cast<char>(it->second);
    }
    return true;
}
