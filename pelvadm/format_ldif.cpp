// LDIF (RFC 2849): one record per entry, "dn: cn=<name>,mail=<address>",
// object classes top and person, cn, mail and description.  A value that
// is not plain ASCII safe to write as it is goes out in base64 ("::").
// Reading unfolds continued lines, decodes base64 values and takes every
// address of a record (mail, and Thunderbird's mozillaSecondEmail) as one
// entry; a record without one, or with bad base64, is named.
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

namespace {

// One record as it is read.
struct Record {
    long begun = 0;
    std::vector<std::pair<std::string, std::string>> mails;   // attribute, value
    std::string cn, display, given, sn, description, problem;
    bool any = false;
};

bool is_mail(const std::string& attr) { return attr == "mail" || attr == "mozillasecondemail"; }

void finish(Record& r, AdmReadOut& out) {
    if (!r.any) return;
    if (!r.problem.empty()) {
        out.left_out(r.begun, r.problem);
    } else if (r.mails.empty()) {
        std::string who = !r.cn.empty() ? r.cn : r.display;
        out.left_out(r.begun, "no address: the record" + (who.empty() ? "" : " of " + who) + " has no mail");
    } else {
        std::string name = !r.cn.empty() ? r.cn : !r.display.empty() ? r.display : adm_trim(r.given + " " + r.sn);
        const char* name_field = !r.cn.empty() ? "cn" : !r.display.empty() ? "displayName" : "givenName and sn";
        for (const auto& [attr, value] : r.mails) {
            AdmCard c;
            c.address = adm_trim(value);
            c.where = r.begun;
            c.address_field = attr == "mail" ? "mail" : "mozillaSecondEmail";
            if (!r.description.empty()) {
                c.note = r.description;
                c.note_field = "description";
            } else if (!name.empty()) {
                adm_note_from_name(c, name, name_field);
            }
            if (!c.address.empty()) out.card(c);
        }
    }
    r = Record{};
}

// One attribute line into the record; false when it is none.
bool attribute(long number, const std::string& line, Record& r) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    size_t semi = line.find(';');
    std::string attr = adm_lower(line.substr(0, semi < colon ? semi : colon));
    std::string value;
    size_t at = colon + 1;
    bool encoded = at < line.size() && line[at] == ':';
    bool url = at < line.size() && line[at] == '<';
    if (encoded || url) at++;
    while (at < line.size() && line[at] == ' ') at++;
    if (encoded && !unbase64(line.substr(at), value)) {
        r.problem = "line " + std::to_string(number) + " holds bad base64 (its " + attr + ")";
    } else if (!encoded) {
        value = line.substr(at);
    }
    if (!r.any) r.begun = number;
    r.any = true;
    if (url) return true;   // a value kept elsewhere: no field of a book
    if (is_mail(attr)) r.mails.push_back({attr, value});
    else if (attr == "cn") r.cn = value;
    else if (attr == "displayname") r.display = value;
    else if (attr == "givenname") r.given = value;
    else if (attr == "sn") r.sn = value;
    else if (attr == "description") r.description = value;
    return true;
}

}  // namespace

bool adm_read_ldif(const std::string& data, AdmReadOut& out, std::string& why) {
    Record r;
    std::string line;   // unfolded
    long line_number = 0;
    bool any = false, bad = false;
    auto take = [&] {
        if (line.empty() || line[0] == '#' || line == "-") return;
        if (adm_lower(line.substr(0, 8)) == "version:" && !r.any) return;
        if (adm_lower(line.substr(0, 3)) == "dn:") any = true;
        if (!attribute(line_number, line, r) && !bad) {
            why = "line " + std::to_string(line_number) + " is no LDIF attribute line";
            bad = true;
        }
    };
    adm_each_line(data, [&](long n, std::string_view l) {
        if (!l.empty() && l[0] == ' ' && !line.empty()) {
            line += l.substr(1);
            return;
        }
        take();
        line = std::string(l);
        line_number = n;
        if (l.empty()) finish(r, out);
    });
    take();
    finish(r, out);
    if (!any && !bad) why = "holds no LDIF record (dn:)";
    return any && !bad;
}
