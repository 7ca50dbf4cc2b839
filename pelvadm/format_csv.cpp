// Comma-separated values in abook's columns (name, email, phone, notes,
// nick), every field quoted, no header line, one entry per line.  Reading
// follows RFC 4180 (quoted fields may hold commas, quotes doubled, line
// ends inside quotes) and passes over a header line naming the columns.
#include "pelvadm/formats.h"

namespace {

std::string quoted(const std::string& v) {
    std::string out = "\"";
    for (char c : v) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The records of the data, each a list of fields, with the line it began on.
bool records(const std::string& data, std::vector<std::pair<long, std::vector<std::string>>>& out) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted_field = false, in_quotes = false, any = false;
    long line = 1, begun = 1;
    auto end_record = [&] {
        fields.push_back(field);
        if (any) out.push_back({begun, fields});
        fields.clear();
        field.clear();
        any = false;
        begun = line;
    };
    for (size_t i = 0; i < data.size(); i++) {
        char c = data[i];
        if (in_quotes) {
            if (c == '"' && i + 1 < data.size() && data[i + 1] == '"') {
                field += '"';
                i++;
            } else if (c == '"') {
                in_quotes = false;
            } else {
                if (c == '\n') line++;
                field += c;
            }
            continue;
        }
        if (c == '"' && field.empty() && !quoted_field) {
            in_quotes = quoted_field = any = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
            quoted_field = false;
            any = true;
        } else if (c == '\n') {
            line++;
            end_record();
            quoted_field = false;
        } else if (c != '\r') {
            field += c;
            any = true;
        }
    }
    if (in_quotes) return false;
    end_record();
    return true;
}

}  // namespace

std::string adm_write_csv(const std::vector<AdmCard>& cards) {
    std::string out;
    for (const AdmCard& c : cards)
        out += quoted(adm_display_name(c)) + "," + quoted(c.address) + ",\"\"," + quoted(c.note) + ",\"\"\n";
    return out;
}

bool adm_read_csv(const std::string& data, std::vector<AdmCard>& cards, std::string& why) {
    std::vector<std::pair<long, std::vector<std::string>>> rows;
    if (!records(data, rows)) {
        why = "ends inside a quoted field";
        return false;
    }
    for (size_t r = 0; r < rows.size(); r++) {
        const std::vector<std::string>& f = rows[r].second;
        if (r == 0 && f.size() > 1 && adm_lower(f[1]) == "email") continue;   // a header line
        std::string name = f.size() > 0 ? f[0] : "";
        std::string note = f.size() > 3 ? f[3] : "";
        std::string address = f.size() > 1 ? f[1] : "";
        // abook keeps several addresses of one person in one field.
        size_t start = 0;
        do {
            size_t comma = address.find(',', start);
            std::string one = address.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            cards.push_back({one, note.empty() ? name : note, rows[r].first});
            start = comma == std::string::npos ? address.size() + 1 : comma + 1;
        } while (start <= address.size());
    }
    return true;
}
