// The lines of pelvadm check, and two probes every part uses.
#include <cstdarg>
#include <cstdio>

#include "common/bounded.h"
#include "host/host.h"
#include "pelvadm/check.h"

namespace {

// Formats and prints the result lines for all parts of the check and counts the problems among
// them. The count starts at zero with the program and is never reset, so it is read once all parts
// have run. Two probes, one for the kind of file system and one for the right to create files,
// serve several parts.
int problems = 0;

void line(const char* mark, const char* what, const char* fmt, va_list ap) {
    char text[1024];
    vformat_bounded(text, sizeof text, fmt, ap);
    // The mark is padded to seven characters, the length of PROBLEM, so the texts line up.
    adm_say("%-7s %s: %s", mark, what, text);
}

}  // namespace

void check_ok(const char* what, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    line("ok", what, fmt, ap);
    va_end(ap);
}

void check_warn(const char* what, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    line("warn", what, fmt, ap);
    va_end(ap);
}

void check_problem(const char* what, const char* fmt, ...) {
    problems++;
    va_list ap;
    va_start(ap, fmt);
    line("PROBLEM", what, fmt, ap);
    va_end(ap);
}

int check_problems() { return problems; }

void check_folder(const char* what, const char* dir, const char* shown) {
    char name[64];
    HostFsKind kind = host_fs_kind(dir, name, sizeof name);
    if (kind != HostFsKind::Network) {
        check_ok(what, "%s (%s)", shown, name);
        return;
    }
    char type[64], missing[512];
    if (!host_fs_settings(dir, type, sizeof type, missing, sizeof missing))
        check_warn(what,
                   "%s is on a network file system (%s): check its settings in the guide's section 13, \"Nodes "
                   "on several machines\"", shown, type[0] ? type : name);
    else if (missing[0])
        check_problem(what,
                      "%s is on a network file system (%s) mounted without %s: nodes on other machines may miss "
                      "messages and see old books; set them as the guide's section 13 shows", shown, type, missing);
    else
        check_ok(what, "%s (%s, with the settings for nodes on several machines)", shown, type);
}

bool check_can_create(const char* dir) {
    char probe[512];
    // dir must end in a separator or be empty, since the name is joined straight on.
    format_bounded(probe, sizeof probe, "%spelvadm.prb", dir);
    HostTextOut out;
    bool ok = out.open(probe);
    // Runs after a failed open too; the answer is already in ok by then.
    out.discard();
    return ok;
}
