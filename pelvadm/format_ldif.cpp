// LDIF (RFC 2849): one record per entry, "dn: cn=<name>,mail=<address>",
// object classes top and person, cn, mail and description.  A value that
// is not plain ASCII safe to write as it is goes out in base64 ("::").
// Reading unfolds continued lines, decodes base64 values and takes every
// mail attribute of a record as one entry.
#include "pelvadm/formats.h"

#include <cstdint>

namespace {

// Writes cards as LDIF records and reads such records back. On the way out, put asks safe whether
// a value can stand as text and otherwise sends it through base64; dn parts are escaped by
// dn_value first. Reading takes two passes: the first joins folded lines, keeping the number each
// began on, and the second collects attributes until an empty line turns them into cards. The
// alphabet serves both directions, a character's position being its six-bit value, so its order
// must not change.
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and emits four characters, with '=' where input ran out: "Jo" is
// 0x4A6F00, giving indexes 18, 38, 60 and so "Sm8=". The unsigned casts keep bytes above 0x7f from
// sign-extending over their neighbours.
std::string base64(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); i += 3) {
        uint32_t n = static_cast<unsigned char>(v[i]) << 16;
        if (i + 1 < v.size()) n |= static_cast<unsigned char>(v[i + 1]) << 8;
        if (i + 2 < v.size()) n |= static_cast<unsigned char>(v[i + 2]);
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += i + 1 < v.size() ? kBase64[(n >> 6) & 63] : '=';
        out += i + 2 < v.size() ? kBase64[n & 63] : '=';
    }
    return out;
}

// Appends to out and may leave part of the result there on failure. Each character adds six bits
// and a byte leaves once eight are waiting: "Sm8=" yields 'J' after 12 bits, 'o' after the next
// six, and the two left over are dropped.
bool unbase64(const std::string& v, std::string& out) {
    uint32_t acc = 0;
    int bits = 0;
    for (char c : v) {
        if (c == '=' || c == ' ') continue;
        const char* at = nullptr;
        for (const char* p = kBase64; *p; p++)
            if (*p == c) at = p;
        if (!at) return false;
        acc = (acc << 6) | static_cast<uint32_t>(at - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    return true;
}

bool safe(const std::string& v) {
    if (v.empty()) return true;
    unsigned char first = static_cast<unsigned char>(v[0]);
    // The reader skips blanks after the colon, so a leading space would be lost; LDIF reserves ':'
    // and '<' in that place.
    if (first == ' ' || first == ':' || first == '<' || v.back() == ' ') return false;
    for (unsigned char c : v)
        if (c == 0 || c == '\n' || c == '\r' || c > 0x7f) return false;
    return true;
}

// Writes the value on one line, however long, without folding.
void put(std::string& out, const char* attr, const std::string& v) {
    out += attr;
    out += safe(v) ? ": " + v : ":: " + base64(v);
    out += "\n";
}

// A distinguished-name value with its special characters escaped (RFC 4514).
std::string dn_value(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); i++) {
        char c = v[i];
        // '#' needs escaping only in front, a space only at either end: "Lee, Jo" becomes "Lee\,
        // Jo".
        bool special = c == ',' || c == '+' || c == '"' || c == '\\' || c == '<' || c == '>' || c == ';' || c == '=' ||
                       (i == 0 && (c == ' ' || c == '#')) || (i + 1 == v.size() && c == ' ');
        if (special) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string adm_write_ldif(const std::vector<AdmCard>& cards) {
    std::string out = "version: 1\n";
    for (const AdmCard& c : cards) {
        std::string name = adm_display_name(c);
        // The empty line is what ends the version header and each record before this one.
        out += "\n";
        put(out, "dn", "cn=" + dn_value(name) + ",mail=" + dn_value(c.address));
        out += "objectclass: top\nobjectclass: person\n";
        put(out, "cn", name);
        put(out, "mail", c.address);
        put(out, "description", c.note);
    }
    return out;
}

bool adm_read_ldif(const std::string& data, std::vector<AdmCard>& cards, std::string& why) {
    std::vector<std::pair<long, std::string>> lines;   // unfolded
    long n = 0;
    for (const std::string& l : adm_lines(data)) {
        n++;
        if (!l.empty() && l[0] == ' ' && !lines.empty() && !lines.back().second.empty())
            lines.back().second += l.substr(1);
        else
            lines.push_back({n, l});
    }
    // Cards are made only at an empty line, so without this a file ending right after its last
    // attribute would lose that record.
    lines.push_back({n + 1, ""});   // the last record ends here
    std::vector<std::string> mails;
    std::string cn, description;
    long begun = 0;
    bool any = false;
    for (const auto& [number, line] : lines) {
        if (line.empty()) {
            // A record without mail gives no card.
            for (const std::string& m : mails) cards.push_back({m, description.empty() ? cn : description, begun});
            mails.clear();
            cn.clear();
            description.clear();
            begun = 0;
            continue;
        }
        // Runs after unfolding, so the continuation of a comment goes with it.
        if (line[0] == '#') continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            why = "line " + std::to_string(number) + " is no LDIF attribute line";
            return false;
        }
        // Options are cut off when a ';' stands before the colon: "cn;lang-en: Jo" gives "cn". A
        // ';' inside the value is left alone.
        std::string attr = adm_lower(line.substr(0, line.find(';') < colon ? line.find(';') : colon));
        std::string value;
        size_t at = colon + 1;
        bool encoded = at < line.size() && line[at] == ':';
        if (encoded) at++;
        while (at < line.size() && line[at] == ' ') at++;
        if (encoded) {
            if (!unbase64(line.substr(at), value)) {
                why = "line " + std::to_string(number) + " holds bad base64";
                return false;
            }
        } else {
            value = line.substr(at);
        }
        // Zero means no attribute seen yet in this record.
        if (!begun) begun = number;
        if (attr == "dn") any = true;
        // Mail values pile up, while a repeated cn or description replaces the earlier one.
        if (attr == "mail") mails.push_back(value);
        else if (attr == "cn") cn = value;
        else if (attr == "description") description = value;
    }
    if (!any) why = "holds no LDIF record (dn:)";
    // Cards may already have been added when this returns false.
    return any;
}
