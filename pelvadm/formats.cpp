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

// Empty lines are kept, so callers can number lines by counting; a final line end adds none:
// "a\r\n\nb\n" gives "a", "", "b".
std::vector<std::string> adm_lines(const std::string& data) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        std::string line = data.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}
