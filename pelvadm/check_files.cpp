// pelvadm check, the BBS's files: NODE.DAB with the node's record, the
// user name file, the message files, and the compiler in the exec
// directory.  Everything is opened only for reading, or for writing
// without a byte written, so nothing changes.
#include <cstring>

#include "common/bounded.h"
#include "host/host.h"
#include "mylibs/bbsio.h"
#include "mylibs/msgfiles.h"
#include "pelvadm/check.h"
#include "pelvane/handoff.h"

namespace {

// Checks the BBS files by opening them with the rights the door needs and reporting what is there.
// It builds its paths from the directories, user number and node number in the drop file, so
// check_session must have succeeded first. NODE.DAB comes first, then the user names and the
// waiting messages; the compiler and the exec directory have a check of their own. A file that
// fails is reported and the checks go on to the next one.
constexpr long RECORD = 15;

void node_record() {
    NodeRecord r{};
    getnodedat(node_num, &r, false);
    const char* what = "node record";
    if (r.flags & NF_INTERRUPT)
        check_warn(what, "node %u has its interrupt flag set: the door would end at its first look", node_num);
    if (r.status == NODE_IN_USE || r.status == NODE_QUIET)
        check_ok(what, "node %u in use by user %u%s", node_num, r.caller_number,
                 r.caller_number == user_number ? "" : " (not the drop file's caller)");
    else
        check_ok(what, "node %u status %u (the BBS marks it in use while the door runs)", node_num, r.status);
}

// The file's own name as it is on disk ("node.dab" where that is the file).
const char* disk_name(const char* real) {
    const char* sep = host_last_sep(real);
    return sep ? sep + 1 : real;
}

void node_file() {
    char path[512];
    format_bounded(path, sizeof path, "%sNODE.DAB", ctrl_dir);
    char real[512];
    if (!host_find(path, real, sizeof real)) {
        check_problem("NODE.DAB", "%s does not exist: the door stops at start-up without it; is the control "
                                  "directory (drop file line 5) the BBS's own?", path);
        return;
    }
    const char* what = disk_name(real);
    int h = host_open(path, HOST_RDWR, HOST_DENY_NONE);
    if (h < 0) {
        check_problem(what, "%s cannot be opened for reading and writing by this user: let the user the "
                            "BBS runs doors as write it", real);
        return;
    }
    long len = host_length(h);
    if (len < static_cast<long>(sys_nodes) * RECORD)
        check_problem(what, "%ld bytes, fewer than %u records of 15 bytes: the BBS writes a record for each node; "
                            "check the node count (drop file line 7) against the BBS's", len, sys_nodes);
    else
        check_ok(what, "%s, %ld records", real, len / RECORD);
    nodefile = h;
    if (node_num >= 1 && node_num <= sys_nodes && len >= static_cast<long>(node_num) * RECORD) node_record();
    nodefile = -1;
    host_close(h);
}

void name_file() {
    if (!bbsio_measure_name_file()) {
        check_problem("user name file", "%sUSER%sNAME.DAT cannot be read: the door stops at start-up without it; "
                                        "is the data directory (drop file line 6) the BBS's own, and can the "
                                        "user the BBS runs doors as read it?", data_dir, HOST_SEP_STR);
        return;
    }
    const char* name = username(user_number);
    check_ok("user name file", "%u-character names; user %u is \"%s\"", name_len, user_number, name);
    if (user_number != 0 && strcmp(name, user_name) != 0)
        check_warn("user name file", "the drop file calls user %u \"%s\"", user_number, user_name);
}

// A message file the door reads and empties: it must open for reading
// and writing when it is there.
void message_file(const char* what, const char* path) {
    const char* sep = host_last_sep(path);
    const char* name = sep ? sep + 1 : path;
    HostFileInfo fi;
    if (host_file_info(path, fi) != 0) {
        check_ok(what, "none waiting (%s)", name);
        return;
    }
    if (fi.link || !fi.regular) {
        check_warn(what, "%s is a link or not a plain file: the door leaves it alone, its messages unread", path);
        return;
    }
    char real[512];
    if (!host_find(path, real, sizeof real)) copy_field(real, path);
    int h = host_open(path, HOST_RDWR, HOST_DENY_NONE);
    if (h < 0) {
        check_problem(what, "%s cannot be opened for reading and writing: the door could not show and empty it; "
                            "let the user the BBS runs doors as write it", real);
        return;
    }
    host_close(h);
    check_ok(what, "%s, %lld bytes waiting", real, fi.size);
}

void message_files() {
    char msgs[512];
    format_bounded(msgs, sizeof msgs, "%sMSGS", data_dir);
    if (!host_is_dir(msgs)) {
        check_warn("message folder", "%s does not exist: no message from another node can reach the caller", msgs);
        return;
    }
    char user_file[512], node_file_name[512];
    user_msg_name(user_number, user_file, sizeof user_file);
    node_msg_name(node_num, node_file_name, sizeof node_file_name);
    message_file("user messages", user_file);
    message_file("node messages", node_file_name);
}

}  // namespace

void check_bbs_files() {
    node_file();
    name_file();
    message_files();
}

void check_compiler() {
    char compiler[512];
    // Finding the compiler and being allowed to run it are reported apart, because the remedies
    // differ.
    if (!find_compiler(exec_dir, compiler, sizeof compiler)) {
        check_problem("compiler", "no BAJA.EXE or baja in %s: the door cannot hand any mail over; put the BBS's "
                                  "compiler there", exec_dir);
    } else if (!host_runnable(compiler)) {
        check_problem("compiler", "%s cannot be run by this user: make it executable", compiler);
    } else {
        check_ok("compiler", "%s", compiler);
    }
    // Tested even when the compiler failed, so that one run shows both faults of the exec
    // directory.
    if (check_can_create(exec_dir))
        check_ok("exec directory", "the door can write its script PELV%u.SRC there", node_num);
    else
        check_problem("exec directory", "%s cannot be written by this user: the door writes its script there "
                                        "for every mail; let the user the BBS runs doors as write it", exec_dir);
}
