// pelvadm check, the configuration: the file read by the door kit's own
// reader and the door's keyword handler, every setting that will apply,
// each value longer than its field (the reader cuts it without a word),
// and the time zone with the local time it gives.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "book/book_compare.h"
#include "common/bounded.h"
#include "doorkit/kit.h"
#include "host/host.h"
#include "pelvadm/check.h"
#include "pelvane/pelvane.h"

namespace {

// Filled by handler while od_init runs and printed by check_configuration later, so these
// complaints come after the line that names the file.
std::vector<std::string> too_long;

void note_length(const char* keyword, const char* value, const char* key, size_t size) {
    if (book_compare(keyword, key) != 0 || strlen(value) < size) return;
    char text[400];
    format_bounded(text, sizeof text, "%s has %lu characters; the door keeps the first %lu", keyword,
                   static_cast<unsigned long>(strlen(value)), static_cast<unsigned long>(size - 1));
    too_long.push_back(text);
}

// The door's handler, and a look at each value's length on the way: every
// keyword whose value is kept in a field of fixed size.
void handler(char* keyword, char* value) {
    MyConfig(keyword, value);
    for (const TextSetting& s : kTextSettings) note_length(keyword, value, s.key, s.size);
    note_length(keyword, value, "DoorDir", sizeof kit_control.kit_door_dir);
}

// Ctrl-A codes shown as ^A, so a colour setting can be read.
std::string visible(const char* s) {
    std::string out;
    for (; *s; s++) {
        unsigned char c = static_cast<unsigned char>(*s);
        if (c < 0x20) {
            out += '^';
            // Adding '@' (0x40) turns a control code into its letter: 0x01 becomes 'A', so byte 1
            // followed by H shows as ^AH.
            out += static_cast<char>(c + '@');
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Lines the reader takes in pieces of 256 characters.
void long_lines(const char* path) {
    HostTextIn in;
    if (!in.open(path)) return;
    long line = 1, len = 0;
    for (int c; (c = in.get()) >= 0 && c != 0x1a;) {
        if (c == '\n') {
            if (len > 256)
                check_problem("configuration", "line %ld has %ld characters: the reader takes it as pieces of 256, "
                                               "each a line of its own; shorten it", line, len);
            line++;
            len = 0;
        } else if (c != '\r') {
            len++;
        }
    }
}

// A POSIX time-zone rule: a name of three or more letters (or <...>), an
// offset, and optionally a summer-time name, offset and rules.
bool posix_zone(const char* p) {
    // Both lambdas hold p by reference and move it past what they accept, so the calls below walk
    // through the string from left to right.
    auto name = [&p] {
        const char* s = p;
        if (*p == '<') {
            while (*p && *p != '>') p++;
            if (*p != '>') return false;
            p++;
            // The length includes both brackets, so 5 means at least three characters between
            // them: <+03> passes, <03> does not.
            return p - s >= 5;
        }
        while (std::isalpha(static_cast<unsigned char>(*p))) p++;
        return p - s >= 3;
    };
    auto offset = [&p] {
        // The sign is optional but a digit must follow; after that, digits and colons are taken
        // together, as in 5:30.
        if (*p == '+' || *p == '-') p++;
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        while (std::isdigit(static_cast<unsigned char>(*p)) || *p == ':') p++;
        return true;
    };
    // The first name and its offset are both required. In CST6CDT, name takes CST, offset takes 6,
    // the second name takes CDT, and the string is used up. A plain UTC has no offset and is
    // refused here, leaving time_zone to look for a zone file.
    if (!name() || !offset()) return false;
    if (!*p) return true;
    if (!name()) return false;
    // The result is ignored because the summer offset may be left out; whatever offset does not
    // take is judged by the loop below.
    if (*p && *p != ',') offset();
    // The summer-time rules are checked by their characters, not their grammar: ",M3.2.0,M11.1.0"
    // consists of nothing but listed ones.
    for (; *p; p++)
        if (!std::strchr("0123456789JM.,/:+-", *p)) return false;
    return true;
}

void time_zone() {
    if (!timezones[0]) {
        check_warn("time zone", "TimeZone not set: the door says \"Unable to set TZ, so the time may be "
                                "incorrect.\" at every visit; set it, such as TimeZone TZ=EST5EDT");
        return;
    }
    if (strncmp(timezones, "TZ=", 3) != 0) {
        check_problem("time zone", "TimeZone %s is no TZ= assignment (such as TZ=CST6CDT): the door would not set "
                                   "the time zone and says \"Unable to set TZ\" at every visit; write it as TZ=EST5EDT or the like",
                      timezones);
        return;
    }
    const char* zone = timezones + 3;
    bool known = posix_zone(zone) || host_zone_known(zone[0] == ':' ? zone + 1 : zone);
    if (!known) {
        check_problem("time zone", "TimeZone %s is no time zone this system knows: the date line would be in UTC; "
                                   "write it as TZ=<name><hours>[<summer name>], such as TZ=EST5EDT", timezones);
        return;
    }
    if (host_putenv(timezones) != 0) {
        check_problem("time zone", "TimeZone %s cannot be put into the environment: the door says \"Unable to "
                                   "set TZ\" at every visit; write it as TZ=EST5EDT or the like", timezones);
        return;
    }
    char now[64];
    host_strftime(now, sizeof now, "%Y-%m-%d %H:%M %Z", host_time());
    check_ok("time zone", "%s: local time %s", timezones, now);
}

void settings() {
    check_ok("setting", "InternetOption \"%s\"%s", internet, internet[0] ? "" : " (empty: Internet mail goes out as typed)");
    std::string line;
    for (const TextSetting& s : kTextSettings)
        if (s.colour) line += std::string(line.empty() ? "" : " ") + s.key + "=" + visible(s.field);
    check_ok("setting", "colours %s", line.c_str());
    check_ok("setting", "int_add \"%s\", fido_add \"%s\", qwk_add \"%s\"", int_add, fido_add, qwk_add);
    // The door shows the real name only for RealNames FALSE.
    check_ok("setting", "RealNames %s", realnames == 'Y' ? "TRUE" : realnames == 'N' ? "FALSE" : "not set (TRUE)");
    check_ok("setting", "SysopName \"%s\", SystemName \"%s\"", kit_control.sysop_name, kit_control.system_name);
}

}  // namespace

void check_configuration() {
    // The door's configuration path from the program in the door
    // directory; without one there, the bare name the kit falls back to.
    char program[512], self[512];
    bool found = host_find("PELVANE.EXE", program, sizeof program) || host_find("pelvane", program, sizeof program);
    if (found && host_fullpath(program, self, sizeof self) == 0) {
        make_configfile(self);
        check_ok("door program", "%s", self);
    } else {
        copy_field(configfile, "pelvane.cfg");
        check_warn("door program", "none in the door directory: a door started from elsewhere reads its "
                                   "configuration beside itself first (see the guide, \"The door's own directory\")");
    }
    pelvane_settings_defaults();
    kit_reset();
    kit_control.kit_config_filename = configfile;
    kit_control.kit_force_local = true;
    kit_control.kit_config_file = option_config;
    kit_control.kit_config_function = handler;
    kit_init();
    HostFileInfo there;
    const char* bare = host_last_sep(configfile);
    bool exists = host_file_info(configfile, there) == 0 || host_file_info(bare ? bare + 1 : configfile, there) == 0;
    if (kit_control.kit_error == 4 && exists) {
        check_problem("configuration", "%s is there but cannot be read by this user: the door runs with every "
                                       "setting at its default; make it a plain file the user the BBS runs doors "
                                       "as can read", configfile);
    } else if (kit_control.kit_error == 4) {
        check_ok("configuration", "no %s: every setting has its default", configfile);
    } else {
        char real[512];
        if (!host_find(configfile, real, sizeof real)) host_find(bare ? bare + 1 : configfile, real, sizeof real);
        check_ok("configuration", "%s", real);
        long_lines(real);
    }
    for (const std::string& t : too_long) check_problem("configuration", "%s: shorten it", t.c_str());
    if (kit_control.kit_door_dir[0]) {
        if (kit_state.restore_dir)
            check_ok("DoorDir", "%s: the books are kept there", kit_control.kit_door_dir);
        else
            check_problem("DoorDir", "%s does not exist: the door would keep the books in the directory the BBS "
                                     "starts it in; make that folder or correct DoorDir", kit_control.kit_door_dir);
    }
    settings();
    time_zone();
}
