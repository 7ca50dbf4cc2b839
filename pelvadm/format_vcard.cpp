// vCard 4.0 (RFC 6350): one card per entry with FN, EMAIL and NOTE, lines
// ending in CR LF.  Lines are not folded (a should of the standard, not a
// must): abook's reader does not join folded lines, and no line of a book
// entry is long enough to trouble the others.  Reading takes versions 2.1 and
// 3.0 too (what abook and older programs write): property parameters are
// passed over, every EMAIL gives an entry.
#include "pelvadm/formats.h"

namespace {

std::string escape(const std::string& v) {
    std::string out;
    for (char c : v) {
        if (c == '\\' || c == ',' || c == ';') out += '\\';
        out += c;
    }
    return out;
}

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

// The property's name (upper case, parameters and group dropped) and value.
bool split(const std::string& line, std::string& name, std::string& value) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    name = line.substr(0, line.find_first_of(";:"));
    size_t dot = name.find('.');
    if (dot != std::string::npos) name = name.substr(dot + 1);
    for (char& c : name) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    value = line.substr(colon + 1);
    return true;
}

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

bool adm_read_vcard(const std::string& data, std::vector<AdmCard>& cards, std::string& why) {
    // Unfolded first: a line starting with a blank continues the one above.
    std::vector<std::string> lines;
    std::vector<long> numbers;
    long n = 0;
    for (const std::string& l : adm_lines(data)) {
        n++;
        if (!l.empty() && (l[0] == ' ' || l[0] == '\t') && !lines.empty())
            lines.back() += l.substr(1);
        else {
            lines.push_back(l);
            numbers.push_back(n);
        }
    }
    bool inside = false, any = false;
    std::vector<std::string> emails;
    std::string fn, note;
    bool has_note = false;
    long begun = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        std::string name, value;
        if (!split(lines[i], name, value)) continue;
        if (name == "BEGIN" && unescape(value) == "VCARD") {
            inside = any = true;
            emails.clear();
            fn.clear();
            note.clear();
            has_note = false;
            begun = numbers[i];
        } else if (!inside) {
            continue;
        } else if (name == "EMAIL") {
            emails.push_back(unescape(value));
        } else if (name == "FN") {
            fn = unescape(value);
        } else if (name == "NOTE") {
            note = unescape(value);
            has_note = true;
        } else if (name == "END") {
            inside = false;
            for (const std::string& e : emails) cards.push_back({e, has_note ? note : fn, begun});
        }
    }
    if (!any) why = "holds no vCard (BEGIN:VCARD)";
    return any;
}
