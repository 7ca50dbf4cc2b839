// abook's address file: a [format] section, then one numbered section per
// entry with name=, email= and notes=.  abook keeps several addresses of
// one person in email=, separated by commas: reading gives each its entry.  Values end at the line end; no book field holds one.
#include "pelvadm/formats.h"

std::string adm_write_abook(const std::vector<AdmCard>& cards) {
    std::string out = "# abook addressbook file\n\n[format]\nprogram=pelvadm\nversion=0.6.1\n\n";
    for (size_t i = 0; i < cards.size(); i++) {
        const AdmCard& c = cards[i];
        out += "\n[" + std::to_string(i) + "]\n";
        out += "name=" + adm_display_name(c) + "\n";
        out += "email=" + c.address + "\n";
        out += "notes=" + c.note + "\n";
    }
    return out;
}

bool adm_read_abook(const std::string& data, AdmReadOut& out, std::string& why) {
    bool entry = false, any = false, bad = false;
    std::string name, email, notes;
    long begun = 0;
    auto finish = [&] {
        if (!entry) return;
        entry = false;
        size_t count = 0;
        size_t start = 0;
        for (;;) {
            size_t comma = email.find(',', start);
            std::string one = adm_trim(email.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (!one.empty()) {
                AdmCard c;
                c.address = one;
                c.where = begun;
                c.address_field = "email";
                if (!notes.empty()) {
                    c.note = notes;
                    c.note_field = "notes";
                } else if (!name.empty()) {
                    adm_note_from_name(c, name, "name");
                }
                out.card(c);
                count++;
            }
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        if (!count) out.left_out(begun, "no address: the entry" + (name.empty() ? "" : " of " + name) + " has no email");
    };
    adm_each_line(data, [&](long n, std::string_view line) {
        if (bad || line.empty() || line[0] == '#') return;
        if (line[0] == '[') {
            finish();
            any = true;
            entry = line != "[format]";
            name.clear();
            email.clear();
            notes.clear();
            begun = n;
            return;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            why = "line " + std::to_string(n) + " is neither a section nor a key=value line";
            bad = true;
            return;
        }
        std::string key(line.substr(0, eq)), v(line.substr(eq + 1));
        if (key == "name") name = v;
        else if (key == "email") email = v;
        else if (key == "notes") notes = v;
    });
    if (bad) return false;
    finish();
    if (!any) why = "holds no abook section";
    return any;
}
