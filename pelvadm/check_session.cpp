// pelvadm check, the session: the node directory, the drop file read by
// the door's own reader, every value the door takes from it, and the BBS
// directories it names.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/bounded.h"
#include "host/host.h"
#include "mylibs/bbsio.h"
#include "pelvadm/check.h"

namespace {

void show_values() {
    check_ok("caller", "user %u \"%s\", level %d%s, real name \"%s\"", user_number, user_name, user_level,
             user_level >= 90 ? " (a system operator)" : "", user_realname);
    if (user_number == 0)
        check_problem("caller", "user number 0: the BBS's drop file names no caller (line 17); the door would keep "
                                "the book PV0.ADD for everyone started so; check the node directory given and "
                                "the door's drop-file setting in the BBS");
    check_ok("node", "node %u of %u", node_num, sys_nodes);
    if (node_num == 0 || node_num > sys_nodes)
        check_problem("node", "node %u is not one of the %u nodes (drop file lines 7 and 8): its node record and "
                              "message file are not the node's own; check the node count in the BBS's settings",
                      node_num, sys_nodes);
    check_ok("terminal", "%s, %d lines", (user_misc & UM_COLOR) ? "ANSI with colour" : (user_misc & UM_ANSI) ? "ANSI" : "plain text",
             user_rows);
    if (timeleft == 0)
        check_warn("time left", "0 seconds: the door ends at once (drop file line 9)");
    else
        check_ok("time left", "%u seconds", timeleft);
}

// The drop file's lines as written (the door's reader cuts them).
std::vector<std::string> drop_lines(const char* path) {
    std::vector<std::string> lines(1);
    HostTextIn in;
    if (!in.open(path)) return {};
    for (int c; (c = in.get()) >= 0 && c != 0x1a;) {
        if (c == '\n') lines.emplace_back();
        else if (c != '\r') lines.back() += static_cast<char>(c);
    }
    return lines;
}

// The directory lines and the longest path the door keeps of each.
struct Dir {
    const char* what;
    const char* path;
    long line;      // of the drop file, from 1
    size_t field;   // characters of an absolute path the door keeps
};
constexpr long kProgramCountLine = 32;      // the exec line comes 14 lines after the program table
constexpr long kExecAfterPrograms = 46;

void check_dirs(const std::vector<std::string>& lines) {
    long programs = lines.size() >= kProgramCountLine ? atol(lines[kProgramCountLine - 1].c_str()) : 0;
    const Dir dirs[] = {
        {"control directory", ctrl_dir, 5, 50},
        {"data directory", data_dir, 6, 40},
        {"exec directory", exec_dir, kExecAfterPrograms + programs, 50},
    };
    for (const Dir& d : dirs) {
        std::string given = d.line >= 1 && static_cast<size_t>(d.line) <= lines.size() ? lines[d.line - 1] : "";
        given.erase(given.find_last_not_of(" \t") + 1);
        bool cut = !given.empty() && given[0] != '.' && given.size() > d.field;
        bool there = host_is_dir(d.path);
        if (cut) {
            char what[700];
            format_bounded(what, sizeof what, "drop file line %ld holds %s, %lu characters; the door keeps the first "
                                              "%lu and uses %s", d.line, given.c_str(),
                           static_cast<unsigned long>(given.size()), static_cast<unsigned long>(d.field), d.path);
            if (there)
                check_warn(d.what, "%s", what);
            else
                check_problem(d.what, "%s, which does not exist: give the BBS a path of at most %lu characters for "
                                      "it (a link to the folder will do)", what, static_cast<unsigned long>(d.field));
        }
        if (there) {
            check_folder(d.what, d.path, d.path);
        } else if (!cut) {
            check_problem(d.what, "%s does not exist: correct the BBS's directory settings (the drop file is "
                                  "written from them)", d.path[0] ? d.path : "(empty)");
        }
    }
}

}  // namespace

std::string check_node_dir(const char* arg) {
    const char* given = arg;
    // The argument wins over the environment, and an empty argument counts as none.
    if (!given || !*given) given = host_getenv("SBBSNODE");
    if (!given || !*given) return "";
    char full[512];
    // If no full path can be made, the name is kept as given; check_session will then report it if
    // it leads nowhere.
    if (host_fullpath(given, full, sizeof full) != 0) copy_field(full, given);
    return full;
}

bool check_session(const std::string& node) {
    if (node.empty()) {
        check_problem("node directory", "not given: name it (pelvadm check NODE_DIR) or set SBBSNODE as the BBS does");
        return false;
    }
    const char* full = node.c_str();
    if (!host_is_dir(full)) {
        check_problem("node directory", "%s does not exist: name the node directory the BBS starts the door in",
                      full);
        return false;
    }
    copy_field(node_dir, full);
    backslash(node_dir, sizeof node_dir);
    check_folder("node directory", node_dir, node_dir);

    char drop[512];
    format_bounded(drop, sizeof drop, "%sXTRN.DAT", node_dir);
    char real[512];
    if (!host_find(drop, real, sizeof real)) {
        check_problem("drop file", "no XTRN.DAT in %s: the BBS writes it when it starts a door there; is this the "
                                   "node directory, and is the door set up to get this drop file?", node_dir);
        return false;
    }
    if (!bbsio_read_dropfile()) {
        check_problem("drop file", "%s cannot be read by this user: the door reads it first thing; let the user "
                                   "the BBS runs doors as read it", real);
        return false;
    }
    check_ok("drop file", "%s", real);
    char intr[512];
    format_bounded(intr, sizeof intr, "%sINTRSBBS.DAT", node_dir);
    if (host_find(intr, nullptr, 0)) check_ok("INTRSBBS.DAT", "present; the door reads it and removes it");
    show_values();
    check_dirs(drop_lines(real));
    return true;
}
