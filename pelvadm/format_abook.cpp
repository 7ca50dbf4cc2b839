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

bool adm_read_abook(const std::string& data, std::vector<AdmCard>& cards, std::string& why) {
    bool entry = false, any = false;
    std::string name, email, notes;
    long begun = 0, n = 0;
    auto finish = [&] {
        if (!entry) return;
        size_t start = 0;
        do {
            size_t comma = email.find(',', start);
            std::string one = email.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            cards.push_back({one, notes.empty() ? name : notes, begun});
            start = comma == std::string::npos ? email.size() + 1 : comma + 1;
        } while (start <= email.size());
        entry = false;
    };
    for (const std::string& line : adm_lines(data)) {
        n++;
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            finish();
            any = true;
            entry = line != "[format]";
            name.clear();
            email.clear();
            notes.clear();
            begun = n;
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            why = "line " + std::to_string(n) + " is neither a section nor a key=value line";
            return false;
        }
        std::string key = line.substr(0, eq), v = line.substr(eq + 1);
        if (key == "name") name = v;
        else if (key == "email") email = v;
        else if (key == "notes") notes = v;
    }
    finish();
    if (!any) why = "holds no abook section";
    return any;
}
