// vCard 4.0 (RFC 6350): one card per entry with FN, EMAIL and NOTE, lines
// ending in CR LF.  Lines are not folded (a should of the standard, not a
// must): abook's reader does not join folded lines, and no line of a book
// entry is long enough to trouble the others.  Reading takes versions 2.1 and
// 3.0 too (what abook, phones and older programs write), in any letter
// case: every EMAIL gives an entry; 2.1's QUOTED-PRINTABLE values (with
// their soft line breaks) and CHARSET are decoded; a card inside another
// (an AGENT's) is named and passed over; a card without an address or
// without its END is named and left out.
#include "pelvadm/formats.h"

#include <algorithm>
#include <cstring>

namespace {

std::string escape(const std::string& v) { return adm_backslashed(v, "\\,;"); }

std::string unescape(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); i++) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            char n = v[++i];
            out += (n == 'n' || n == 'N') ? '\n' : n;
        } else {
            out += v[i];
        }
    }
    return out;
}

void put_line(std::string& out, const std::string& line) { out += line + "\r\n"; }

}  // namespace

std::string adm_write_vcard(const std::vector<AdmCard>& cards) {
    std::string out;
    for (const AdmCard& c : cards) {
        put_line(out, "BEGIN:VCARD");
        put_line(out, "VERSION:4.0");
        put_line(out, "FN:" + escape(adm_display_name(c)));
        put_line(out, "EMAIL:" + escape(c.address));
        put_line(out, "NOTE:" + escape(c.note));
        put_line(out, "END:VCARD");
    }
    return out;
}

namespace {

// A property line split: its name (upper case, group dropped), its
// parameters (upper case) and its value.
struct Property {
    std::string name, value;
    std::vector<std::string> params;
    bool has(const char* param) const {
        for (const std::string& p : params)
            if (p == param) return true;
        return false;
    }
    std::string param(const char* key) const {   // "CHARSET" -> "UTF-8"
        size_t n = strlen(key);
        for (const std::string& p : params)
            if (p.size() > n && p.compare(0, n, key) == 0 && p[n] == '=') return p.substr(n + 1);
        return "";
    }
    bool quoted_printable() const { return has("QUOTED-PRINTABLE") || param("ENCODING") == "QUOTED-PRINTABLE"; }
};

std::string upper(std::string s) {
    for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return s;
}

bool parse(std::string_view line, Property& p) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    std::string head(line.substr(0, colon));
    p.value = std::string(line.substr(colon + 1));
    p.params.clear();
    size_t semi = head.find(';');
    p.name = upper(head.substr(0, semi));
    size_t dot = p.name.rfind('.');
    if (dot != std::string::npos) p.name = p.name.substr(dot + 1);
    while (semi != std::string::npos) {
        size_t next = head.find(';', semi + 1);
        p.params.push_back(upper(adm_trim(head.substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1))));
        semi = next;
    }
    return true;
}

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string unquote_printable(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); i++) {
        if (v[i] == '=' && i + 2 < v.size() + 0 && hex(v[i + 1]) >= 0 && hex(v[i + 2]) >= 0) {
            out += static_cast<char>(hex(v[i + 1]) * 16 + hex(v[i + 2]));
            i += 2;
        } else {
            out += v[i];
        }
    }
    return out;
}

// Windows-1252's letters in 0x80..0x9F (0 where it has none).
const unsigned short kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

void put_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The value in UTF-8 from its CHARSET; false for a character set not known here.
bool to_utf8(const std::string& charset, std::string& v) {
    if (charset.empty() || charset == "UTF-8" || charset == "US-ASCII" || charset == "ASCII") return true;
    bool latin1 = charset == "ISO-8859-1" || charset == "LATIN1" || charset == "ISO8859-1";
    bool cp1252 = charset == "WINDOWS-1252" || charset == "CP1252";
    if (!latin1 && !cp1252) return false;
    std::string out;
    for (unsigned char c : v) {
        unsigned cp = c;
        if (cp1252 && c >= 0x80 && c < 0xA0) cp = kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : c;
        put_utf8(out, cp);
    }
    v = out;
    return true;
}

// One card as it is read.
struct Card {
    long begun = 0;
    int depth = 0;              // cards inside this one (an AGENT's) are passed over
    bool after_agent = false;   // the line before was an AGENT property
    std::vector<std::string> emails;
    std::string fn, n, note, problem;
    bool has_note = false;
};

class VcardReader {
public:
    explicit VcardReader(AdmReadOut& out) : out_(out) {}
    void physical(long number, std::string_view line) {
        // A quoted-printable value ending in '=' goes on (a soft line break);
        // a line beginning with a blank continues the one above (folding).
        if (!pending_.empty() && soft_break_) {
            pending_.pop_back();
            pending_ += line;
        } else if (!pending_.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            pending_ += line.substr(1);
        } else {
            flush();
            pending_ = std::string(line);
            pending_line_ = number;
            Property p;
            pending_qp_ = parse(pending_, p) && p.quoted_printable();   // the parameters are on its first line
        }
        soft_break_ = pending_qp_ && !pending_.empty() && pending_.back() == '=';
    }
    void end() {
        flush();
        if (card_.begun) out_.left_out(card_.begun, "the card has no END:VCARD (the file ends inside it)");
        card_ = Card{};
    }
    bool any() const { return any_; }

private:
    void flush() {
        if (pending_.empty()) return;
        logical(pending_line_, pending_);
        pending_.clear();
        soft_break_ = false;
    }
    std::string value_of(const Property& p) {
        std::string v = p.value;
        if (p.quoted_printable()) v = unquote_printable(v);
        std::string charset = p.param("CHARSET");
        if (!to_utf8(charset, v))
            card_.problem = "its " + p.name + " is in the character set " + charset + ", which is not read here";
        return unescape(v);
    }
    void logical(long number, const std::string& line) {
        Property p;
        if (!parse(line, p)) return;
        std::string value = upper(adm_trim(p.value));
        if (p.name == "BEGIN" && value == "VCARD") {
            any_ = true;
            if (card_.begun && card_.after_agent) {
                if (card_.depth++ == 0)
                    out_.left_out(number, "a card inside the card at line " + std::to_string(card_.begun) +
                                              " (its AGENT) is passed over");
            } else {
                if (card_.begun) out_.left_out(card_.begun, "the card has no END:VCARD (another begins at line " +
                                                                std::to_string(number) + ")");
                card_ = Card{};
                card_.begun = number;
            }
            card_.after_agent = false;
            return;
        }
        if (!card_.begun) return;
        card_.after_agent = p.name == "AGENT" && adm_trim(p.value).empty();
        if (p.name == "END" && value == "VCARD") {
            if (card_.depth > 0) card_.depth--;
            else finish();
            return;
        }
        if (card_.depth > 0) return;
        if (p.name == "EMAIL") card_.emails.push_back(adm_trim(value_of(p)));
        else if (p.name == "FN") card_.fn = adm_trim(value_of(p));
        else if (p.name == "N") card_.n = structured_name(value_of(p));
        else if (p.name == "NOTE") {
            card_.note = value_of(p);
            card_.has_note = true;
        }
    }
    // "Family;Given;Additional;Prefix;Suffix" as "Given Additional Family".
    static std::string structured_name(const std::string& v) {
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t semi; (semi = v.find(';', start)) != std::string::npos; start = semi + 1)
            parts.push_back(adm_trim(v.substr(start, semi - start)));
        parts.push_back(adm_trim(v.substr(start)));
        std::string out;
        for (size_t i : {size_t(1), size_t(2), size_t(0)})
            if (i < parts.size() && !parts[i].empty()) out += (out.empty() ? "" : " ") + parts[i];
        return out;
    }
    void finish() {
        Card c = std::move(card_);
        card_ = Card{};
        if (!c.problem.empty()) {
            out_.left_out(c.begun, c.problem);
            return;
        }
        c.emails.erase(std::remove(c.emails.begin(), c.emails.end(), std::string()), c.emails.end());
        if (c.emails.empty()) {
            std::string who = !c.fn.empty() ? c.fn : c.n;
            out_.left_out(c.begun, "no address: the card" + (who.empty() ? "" : " of " + who) + " has no EMAIL");
            return;
        }
        for (const std::string& e : c.emails) {
            AdmCard card;
            card.address = e;
            card.where = c.begun;
            card.address_field = "EMAIL";
            if (c.has_note) {
                card.note = c.note;
                card.note_field = "NOTE";
            } else if (!c.fn.empty()) {
                adm_note_from_name(card, c.fn, "FN");
            } else if (!c.n.empty()) {
                adm_note_from_name(card, c.n, "N");
            }
            out_.card(card);
        }
    }
    AdmReadOut& out_;
    std::string pending_;
    long pending_line_ = 0;
    bool soft_break_ = false;
    bool pending_qp_ = false;
    bool any_ = false;
    Card card_;
};

}  // namespace

bool adm_read_vcard(const std::string& data, AdmReadOut& out, std::string& why) {
    VcardReader r(out);
    adm_each_line(data, [&](long n, std::string_view line) { r.physical(n, line); });
    r.end();
    if (!r.any()) why = "holds no vCard (BEGIN:VCARD)";
    return r.any();
}
