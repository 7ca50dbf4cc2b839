// pelvadm verify [N...]: the damage the door would trip over, book by book
// (every book of the door directory when no number is given).
#include <algorithm>

#include "host/host.h"
#include "pelvadm/adm.h"
#include "pelvadm/charset.h"

namespace {

// One book's lines; the exit code it asks for.
int verify_one(long user) {
    AdmBook b;
    BookRead r = adm_load_book(user, b);
    if (r != BookRead::Ok) return adm_book_failure(b, r);
    if (b.damage.empty()) {
        adm_say("%s: ok (%lu entries)", b.file.c_str(), static_cast<unsigned long>(b.entries.size()));
        return ADM_OK;
    }
    for (const AdmFinding& d : b.damage) adm_say("%s: %s", b.file.c_str(), adm_finding_text(d).c_str());
    adm_say("%s: damaged; pelvadm repair %ld rewrites it (the old file is kept as PV%ld.BAK)", b.file.c_str(),
            user, user);
    return ADM_PROBLEM;
}

}  // namespace

int adm_verify(const AdmArgs& args) {
    std::vector<long> users;
    for (const char* w : args.words) {
        long u = 0;
        if (!adm_user_arg(w, u)) return ADM_USAGE;
        users.push_back(u);
    }
    if (!adm_enter_door_dir(args)) return ADM_FILE;
    if (users.empty()) {
        if (!adm_book_users(users)) {
            adm_error("the door directory cannot be read");
            return ADM_FILE;
        }
        if (users.empty()) adm_say("no books here");
    }
    int code = ADM_OK;
    for (long u : users) code = std::max(code, verify_one(u));
    return code;
}
