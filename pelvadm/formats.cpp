// The table of exchange formats and what they share.
#include "pelvadm/formats.h"

#include <cstring>

// Ties each format name to its write and read functions and holds the text helpers the formats
// share. The table is built on the first call and not changed afterwards, so pointers from
// adm_format stay valid while the program runs. A new format needs a row here and its name in the
// error text of adm_chosen_format.
const std::vector<AdmFormat>& adm_formats() {
    static const std::vector<AdmFormat> table = {
        {"vcard", "vCard 4.0", adm_write_vcard, adm_read_vcard},
        {"csv", "comma-separated values, abook's columns", adm_write_csv, adm_read_csv},
        {"ldif", "LDIF (LDAP data interchange)", adm_write_ldif, adm_read_ldif},
        {"mutt", "mutt alias lines", adm_write_mutt, adm_read_mutt},
        {"abook", "abook's address file", adm_write_abook, adm_read_abook},
    };
    return table;
}

// Case matters: "CSV" finds nothing.
const AdmFormat* adm_format(const char* name) {
    for (const AdmFormat& f : adm_formats())
        if (name && strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

bool adm_is_blank_note(const std::string& note) { return note.empty() || note == "None"; }

// An address starting with '@' is kept whole, so its name is not empty.
std::string adm_display_name(const AdmCard& card) {
    size_t at = card.address.find('@');
    if (at == 0 || at == std::string::npos) return card.address;
    return card.address.substr(0, at);
}

std::string adm_lower(std::string s) {
    for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    return s;
}

bool adm_same_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::string adm_trim(std::string_view s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string_view::npos ? "" : std::string(s.substr(a, b - a + 1));
}

void adm_each_line(const std::string& data, const std::function<void(long, std::string_view)>& each) {
    std::string_view all(data);
    long n = 0;
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        each(++n, line);
        start = end + 1;
    }
}

void adm_note_from_name(AdmCard& card, const std::string& name, const std::string& field) {
    card.note = name;
    card.note_field = field;
    card.note_is_name = true;
}

std::string adm_backslashed(const std::string& v, const char* specials) {
    std::string out;
    out.reserve(v.size());
    for (char c : v) {
        if (c != '\0' && std::strchr(specials, c)) out += '\\';
        out += c;
    }
    return out;
}
