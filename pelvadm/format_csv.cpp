// Comma-separated values in abook's columns (name, email, phone, notes,
// nick), every field quoted, no header line, one entry per line; a cell
// beginning with = + - @ tab or CR gets a ' in front, as spreadsheet
// guidance asks, so that no spreadsheet takes it for a formula.  Reading
// follows RFC 4180 (quoted fields may hold separators, quotes doubled, line
// ends inside quotes) and abook's quotes that are not doubled; the
// separator is the first line's comma, semicolon or tab; a header row says
// which column is which, in any order (abook's, Thunderbird's, the usual
// webmail and spreadsheet exports); without one the columns are abook's.
#include "pelvadm/formats.h"

namespace {

// A cell a spreadsheet would take for a formula gets a ' in front; so does
// one that looks guarded already, so that reading takes exactly one away.
bool needs_guard(const std::string& v) {
    size_t first = v.find_first_not_of('\'');
    return first != std::string::npos && std::string("=+-@\t\r").find(v[first]) != std::string::npos;
}

std::string guarded(const std::string& v) { return needs_guard(v) ? "'" + v : v; }

std::string quoted(const std::string& raw) {
    const std::string v = guarded(raw);
    std::string out = "\"";
    for (char c : v) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// One record from data at pos: its fields, where the next begins, whether
// a quoted field ran over a line end.  A quote inside a quoted field ends
// it only before the separator, a line end or the end of the data; before
// anything else it is a quote of the value (abook does not double them),
// and two quotes are one (RFC 4180).  false when the data ends inside
// quotes.
// In a file that quotes every field (abook's), a quote before the
// separator ends the field only when the next field opens with a quote.
bool record(const std::string& data, size_t& pos, char sep, bool all_quoted, std::vector<std::string>& fields,
            bool& spanned) {
    fields.assign(1, std::string());
    spanned = false;
    bool in_quotes = false, quoted = false;
    for (; pos < data.size(); pos++) {
        char c = data[pos];
        std::string& field = fields.back();
        if (in_quotes) {
            if (c != '"') {
                if (c == '\n') spanned = true;
                field += c;
                continue;
            }
            char next = pos + 1 < data.size() ? data[pos + 1] : '\n';
            if (next == '"') {
                field += '"';
                pos++;
            } else if (next == sep && (!all_quoted || pos + 2 >= data.size() || data[pos + 2] == '"' ||
                                       data[pos + 2] == '\n' || data[pos + 2] == '\r')) {
                in_quotes = false;
            } else if (next == '\n' || (next == '\r' && (pos + 2 >= data.size() || data[pos + 2] == '\n'))) {
                in_quotes = false;
            } else {
                field += '"';
            }
            continue;
        }
        if (c == '"' && field.empty() && !quoted) {
            in_quotes = quoted = true;
        } else if (c == sep) {
            fields.emplace_back();
            quoted = false;
        } else if (c == '\n') {
            pos++;
            return true;
        } else if (c != '\r') {
            field += c;
        }
    }
    return !in_quotes;
}

// The separator of the first line: the most frequent of ',', ';' and tab
// outside quotes (a comma when none is there).
char separator_of(const std::string& data) {
    size_t counts[3] = {0, 0, 0};
    const char seps[3] = {',', ';', '\t'};
    bool quotes = false;
    for (char c : data) {
        if (c == '\n' && !quotes) break;
        if (c == '"') quotes = !quotes;
        for (int i = 0; i < 3; i++)
            if (!quotes && c == seps[i]) counts[i]++;
    }
    int best = 0;
    for (int i = 1; i < 3; i++)
        if (counts[i] > counts[best]) best = i;
    return seps[best];
}

// Whether the first line quotes every field: it begins and ends with a
// quote and has a quote on both sides of each separator between.
bool all_quoted(const std::string& data, char sep) {
    size_t end = data.find('\n');
    std::string first = data.substr(0, end);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    if (first.size() < 2 || first.front() != '"' || first.back() != '"') return false;
    const std::string joint = std::string("\"") + sep + "\"";
    return first.find(joint) != std::string::npos;
}

// Column names of the programs' exports, lower case.
// A mail column's title without blanks, dashes and numbers: "E-mail 2
// Address", "E-mail 1 - Value", "Primary Email", "Alternate Email 1".
bool is_mail_column(const std::string& l) {
    std::string bare;
    for (char c : l)
        if (c != ' ' && c != '-' && c != '_' && (c < '0' || c > '9')) bare += c;
    static const char* const kTitles[] = {"email", "mail", "emailaddress", "emailaddresses", "primaryemail",
                                          "secondaryemail", "emailvalue", "otheremail", "homeemail", "workemail",
                                          "businessemail", "alternateemail", "personalemail"};
    for (const char* t : kTitles)
        if (bare == t) return true;
    return false;
}
bool one_of(const std::string& l, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (l == n) return true;
    return false;
}

// Which column is which.
struct Columns {
    std::vector<size_t> mail;
    long note = -1, name = -1, first = -1, middle = -1, last = -1;
    std::vector<std::string> titles;
    bool header = false;
};

Columns columns_of(const std::vector<std::string>& first_row) {
    Columns c;
    for (size_t i = 0; i < first_row.size(); i++) {
        std::string l = adm_lower(adm_trim(first_row[i]));
        long at = static_cast<long>(i);
        if (is_mail_column(l)) c.mail.push_back(i);
        else if (one_of(l, {"notes", "note", "comment", "comments", "description", "memo"}) && c.note < 0) c.note = at;
        else if (one_of(l, {"display name", "name", "full name", "formatted name"}) && c.name < 0) c.name = at;
        else if (one_of(l, {"first name", "given name", "first"})) c.first = at;
        else if (one_of(l, {"middle name", "additional name"})) c.middle = at;
        else if (one_of(l, {"last name", "family name", "surname", "last"})) c.last = at;
    }
    // A header row names columns: it holds no address.
    bool address = false;
    for (const std::string& f : first_row) address = address || f.find('@') != std::string::npos;
    c.header = !c.mail.empty() && !address;
    if (c.header) {
        c.titles = first_row;
        return c;
    }
    // abook's own columns: name, email, phone, notes, nick.
    Columns abook;
    abook.mail = {1};
    abook.name = 0;
    abook.note = 3;
    abook.titles = {"name", "email", "phone", "notes", "nick"};
    return abook;
}

std::string cell(const std::vector<std::string>& f, long i) {
    return i >= 0 && static_cast<size_t>(i) < f.size() ? adm_trim(f[i]) : "";
}

std::string title(const Columns& c, size_t i) {
    return i < c.titles.size() ? "column " + adm_trim(c.titles[i]) : "column " + std::to_string(i + 1);
}

// The person's name from the columns that hold it, and the title of the
// one it came from.
std::string name_of(const Columns& c, const std::vector<std::string>& f, std::string& from) {
    std::string name = cell(f, c.name);
    from = c.name >= 0 ? title(c, static_cast<size_t>(c.name)) : "";
    if (!name.empty()) return name;
    for (long i : {c.first, c.middle, c.last})
        if (!cell(f, i).empty()) name += (name.empty() ? "" : " ") + cell(f, i);
    from = "the name columns";
    return name;
}

// The addresses of one cell: abook keeps several separated by commas,
// some webmail exports by " ::: ".
std::vector<std::string> addresses_in(std::string v) {
    for (size_t at; (at = v.find(":::")) != std::string::npos;) v.replace(at, 3, ",");
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t comma = v.find(',', start);
        std::string one = adm_trim(v.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!one.empty()) out.push_back(one);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

}  // namespace

std::string adm_write_csv(const std::vector<AdmCard>& cards) {
    std::string out;
    // A first entry whose cells read like column titles ("Email") would be
    // taken for a header: then the file says its columns first.
    if (!cards.empty() && columns_of({adm_display_name(cards[0]), cards[0].address, "", cards[0].note, ""}).header)
        out = "\"name\",\"email\",\"phone\",\"notes\",\"nick\"\n";
    for (const AdmCard& c : cards)
        out += quoted(adm_display_name(c)) + "," + quoted(c.address) + ",\"\"," + quoted(c.note) + ",\"\"\n";
    return out;
}

// A cell the writer guarded against spreadsheet formulas, as it was.
std::string unguarded(const std::string& v) { return !v.empty() && v[0] == '\'' && needs_guard(v) ? v.substr(1) : v; }

bool adm_read_csv(const std::string& data, AdmReadOut& out, std::string& why) {
    const char sep = separator_of(data);
    const bool quoted_all = all_quoted(data, sep);
    std::vector<std::string> fields;
    Columns cols;
    size_t expected = 0;   // fields of a row, from the header or the first row
    long line = 1;
    bool first = true, any = false;
    for (size_t pos = 0; pos < data.size();) {
        size_t begun = pos;
        long begun_line = line;
        bool spanned = false;
        bool closed = record(data, pos, sep, quoted_all, fields, spanned);
        if (first) {
            cols = columns_of(fields);
            expected = fields.size();
        }
        // A quote that does not close on its line, where the row that
        // results is not a row of this file: the row is named and the
        // reading goes on at the next line, never swallowing it.
        if (!closed || (spanned && fields.size() != expected)) {
            size_t end = data.find('\n', begun);
            pos = end == std::string::npos ? data.size() : end + 1;
            line = begun_line + 1;
            out.left_out(begun_line, "the row's quotes do not close on its line; the row is left out");
            first = false;
            continue;
        }
        for (size_t i = begun; i < pos; i++) line += data[i] == '\n';
        bool header = first && cols.header;
        first = false;
        any = true;
        if (header) continue;
        bool blank = true;
        for (const std::string& f : fields) blank = blank && adm_trim(f).empty();
        if (blank) continue;
        for (std::string& f : fields) f = unguarded(f);
        std::string name_from;
        std::string name = name_of(cols, fields, name_from);
        std::string note = cell(fields, cols.note);
        size_t count = 0;
        for (size_t m : cols.mail)
            for (const std::string& a : addresses_in(cell(fields, static_cast<long>(m)))) {
                AdmCard c;
                c.address = a;
                c.where = begun_line;
                c.address_field = title(cols, m);
                if (!note.empty()) {
                    c.note = note;
                    c.note_field = title(cols, static_cast<size_t>(cols.note));
                } else if (!name.empty()) {
                    adm_note_from_name(c, name, name_from);
                }
                out.card(c);
                count++;
            }
        if (!count)
            out.left_out(begun_line, "no address: the row" + (name.empty() ? "" : " of " + name) + " has no e-mail address");
    }
    if (!any) why = "holds no row";
    return any;
}
