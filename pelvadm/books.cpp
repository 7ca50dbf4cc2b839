// pelvadm books: one line per book of the door directory.
#include <algorithm>
#include <ctime>

#include "host/host.h"
#include "pelvadm/adm.h"
#include "pelvadm/charset.h"

namespace {

// Prints a table of the books in one directory. The directory is entered first, then the user
// numbers are collected there, and each number is loaded and turned into one row.
std::string when(long long t) {
    char buf[32];
    if (host_strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", static_cast<long>(t)) == 0) return "?";
    return buf;
}

}  // namespace

int adm_books(const AdmArgs& args) {
    AdmArgs in = args;
    if (!args.words.empty()) in.dir = args.words[0];
    if (!adm_enter_door_dir(in)) return ADM_FILE;
    std::vector<long> users;
    if (!adm_book_users(users)) {
        adm_error("the door directory cannot be read");
        return ADM_FILE;
    }
    adm_say("%-6s %-25s %7s %9s %-16s %s", "user", "owner", "entries", "bytes", "last change", "door");
    int code = ADM_OK;
    for (long u : users) {
        AdmBook b;
        BookRead r = adm_load_book(u, b);
        const char* held = adm_book_held(u) ? "open now" : "-";
        if (r != BookRead::Ok) {
            adm_say("%-6ld %-25s %7s %9lld %-16s %s", u, "(cannot be read)", "-", b.bytes, when(b.mtime).c_str(), held);
            adm_book_failure(b, r);
            code = ADM_FILE;
            continue;
        }
        adm_say("%-6ld %-25s %7lu %9lld %-16s %s", u, cp437_to_utf8(b.owner).c_str(), static_cast<unsigned long>(b.entries.size()), b.bytes,
                when(b.mtime).c_str(), held);
    }
    if (users.empty()) adm_say("no books here");
    return code;
}
