// mutt alias lines: "alias <key> <name> <<address>>", one per entry.  The
// key is made from the address (lower case letters, digits, '.', '_' and
// '-'; a number added where two would be the same), the address in mail
// syntax (a local part with blanks quoted; a Fidonet address, whose part
// after the '@' is no mail domain, quoted whole), and what mutt's
// configuration reader would take for its own escaped.  mutt has no note
// field: the name is the note, and an entry whose note is "None" is
// written without one.  Reading takes every address of an alias line as
// one entry; "addr (Name)" and a bare address are understood too.
#include "pelvadm/formats.h"

#include <cstring>
#include <set>

namespace {

bool needs_quotes(const std::string& name) {
    if (name.empty()) return false;
    if (name.front() == ' ' || name.back() == ' ') return true;
    for (char c : name)
        if (std::string("\"(),.:;<>@[\\]#").find(c) != std::string::npos) return true;
    return false;
}

std::string phrase(const std::string& name) {
    if (!needs_quotes(name)) return name;
    std::string out = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// An address as mail programs parse one: a part before the '@' holding
// blanks or other specials (a Fidonet or QWK address names a person) is
// quoted, as RFC 5322 writes such a local part.
bool plain_domain(const std::string& d) {
    if (d.empty()) return false;
    for (char c : d)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    return true;
}

std::string quoted_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string mail_address(const std::string& address) {
    size_t at = address.rfind('@');
    // A Fidonet address ("Jo Ann@1:2/3") has no domain a mail program
    // takes: it goes whole into one quoted local part.
    if (at != std::string::npos && !plain_domain(address.substr(at + 1))) return quoted_string(address);
    std::string local = address.substr(0, at == std::string::npos ? address.size() : at);
    if (local.find_first_of(" \t\"(),:;<>[\\]") == std::string::npos) return address;
    std::string out = "\"";
    for (char c : local) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"" + (at == std::string::npos ? "" : address.substr(at));
}

// The address back from that form.
std::string book_address(const std::string& address) {
    if (address.size() < 2 || address[0] != '"') return address;
    std::string local;
    size_t i = 1;
    for (; i < address.size() && address[i] != '"'; i++) {
        if (address[i] == '\\' && i + 1 < address.size()) i++;
        local += address[i];
    }
    if (i >= address.size()) return address;
    return local + address.substr(i + 1);
}

std::string key_of(const std::string& address, std::set<std::string>& used) {
    std::string base;
    for (char c : address.substr(0, address.find('@'))) {
        char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '.' || l == '_' || l == '-') base += l;
    }
    // A key beginning with '-' would read as an option ("-group").
    base.erase(0, base.find_first_not_of('-') == std::string::npos ? base.size() : base.find_first_not_of('-'));
    if (base.empty()) base = "entry";
    std::string key = base;
    for (int n = 2; used.count(key); n++) key = base + "-" + std::to_string(n);
    used.insert(key);
    return key;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::string unquote(const std::string& s) {
    std::string t = trim(s);
    if (t.size() < 2 || t.front() != '"' || t.back() != '"') return t;
    std::string out;
    for (size_t i = 1; i + 1 < t.size(); i++) {
        if (t[i] == '\\' && i + 2 < t.size()) i++;
        out += t[i];
    }
    return out;
}

// The addresses of an alias, split at the commas outside quotes and <>,
// up to a comment ('#' after a blank, outside quotes and <>).
std::vector<std::string> items(const std::string& rest) {
    std::vector<std::string> out;
    std::string cur;
    bool quote = false, angle = false;
    for (size_t i = 0; i < rest.size(); i++) {
        char c = rest[i];
        if (quote && c == '\\' && i + 1 < rest.size()) {
            cur += c;
            cur += rest[++i];
            continue;
        }
        if (c == '"') quote = !quote;   // a quoted local part may hold '>' and ','
        else if (c == '<' && !quote) angle = true;
        else if (c == '>' && !quote) angle = false;
        else if (!quote && !angle && c == ',') {
            out.push_back(cur);
            cur.clear();
            continue;
        } else if (!quote && !angle && c == '#' && (i == 0 || rest[i - 1] == ' ' || rest[i - 1] == '\t')) {
            break;
        }
        cur += c;
    }
    out.push_back(cur);
    return out;
}

// The first '<' outside a quoted phrase.
size_t angle_open(const std::string& item) {
    bool quote = false;
    for (size_t i = 0; i < item.size(); i++) {
        if (quote && item[i] == '\\') i++;
        else if (item[i] == '"') quote = !quote;
        else if (item[i] == '<' && !quote) return i;
    }
    return std::string::npos;
}

void one_address(const std::string& item, std::string& address, std::string& name) {
    size_t lt = angle_open(item), gt = item.rfind('>');
    size_t paren = item.find('(');
    if (lt != std::string::npos && gt != std::string::npos && gt > lt) {
        address = item.substr(lt + 1, gt - lt - 1);
        name = unquote(item.substr(0, lt));
    } else if (paren != std::string::npos && item.rfind(')') > paren) {
        address = trim(item.substr(0, paren));
        name = trim(item.substr(paren + 1, item.rfind(')') - paren - 1));
    } else {
        address = trim(item);
        name.clear();
    }
}

// The characters mutt's configuration reader takes for its own (an
// escape, the end of a command, a comment, a variable, a command's
// output) get a backslash in front, so the address parser sees them.
const char kConfigSpecials[] = "\\;#$`";

std::string config_escaped(const std::string& v) { return adm_backslashed(v, kConfigSpecials); }

// The line as the address parser gets it: backslashes taken away, up to
// an unescaped ';' or '#'.
std::string config_unescaped(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); i++) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            out += v[++i];
            continue;
        }
        if (v[i] == ';' || v[i] == '#') break;
        out += v[i];
    }
    return out;
}

}  // namespace

std::string adm_write_mutt(const std::vector<AdmCard>& cards) {
    std::string out;
    std::set<std::string> used;
    for (const AdmCard& c : cards) {
        std::string value;
        if (!adm_is_blank_note(c.note)) value += phrase(c.note) + " ";
        value += "<" + mail_address(c.address) + ">";
        out += "alias " + key_of(c.address, used) + " " + config_escaped(value) + "\n";
    }
    return out;
}

bool adm_read_mutt(const std::string& data, AdmReadOut& out, std::string& why) {
    bool any = false;
    adm_each_line(data, [&](long n, std::string_view raw) {
        std::string line = trim(config_unescaped(std::string(raw)));
        if (line.empty() || line[0] == '#') return;
        if (line.compare(0, 6, "alias ") != 0 && line.compare(0, 6, "alias\t") != 0) {
            out.left_out(n, "no alias line; passed over");
            return;
        }
        std::string rest = trim(line.substr(6));
        // alias [-group NAME]... KEY ADDRESS...
        for (;;) {
            size_t gap = rest.find_first_of(" \t");
            if (gap == std::string::npos) return;   // a key without an address
            std::string word = rest.substr(0, gap);
            rest = trim(rest.substr(gap + 1));
            if (word != "-group") break;
            gap = rest.find_first_of(" \t");
            if (gap == std::string::npos) return;
            rest = trim(rest.substr(gap + 1));
        }
        any = true;
        for (const std::string& item : items(rest)) {
            std::string address, name;
            one_address(item, address, name);
            AdmCard c;
            c.address = book_address(address);
            c.where = n;
            c.address_field = "the alias's address";
            if (!name.empty()) {
                c.note = name;
                c.note_field = "the alias's name";
            }
            if (c.address.empty()) out.left_out(n, "no address in the alias");
            else out.card(c);
        }
    });
    if (!any) why = "holds no alias line";
    return any;
}
