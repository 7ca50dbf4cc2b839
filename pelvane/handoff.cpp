// The mail hand-off: writes the Baja script PELV<node>.SRC into the BBS exec
// directory and compiles it with the BBS's compiler, so that the BBS, once
// the door has returned, starts its NetMail command with the address typed.
//
// The compiler is run without a shell (argument vector, standard output
// discarded): the exec directory's path is never parsed as a command line.
#include <cstring>

#include "common/bounded.h"
#include "mylibs/bbsio.h"
#include "pelvane/handoff.h"
#include "pelvane/pelvane.h"

int baja_time_limit_s = 30;

namespace {

// Each byte may become a four-byte escape.
const size_t ADDRESS_QUOTED = 75 * 4;
const size_t GATEWAY_QUOTED = 25 * 4;

const char quit_line[] =
    "print \"\\1h\\1r\\r\\nYou chose not to send mail...\\1n\\r\\n\\r\\n@PAUSE@\"\n";

void write_script(HostTextOut& out, ScriptForm form, const char* address, const char* internet_option,
                  const char* mode_word) {
    if (form == ScriptForm::Quit) {
        out.put(quit_line);
        return;
    }
    char addr[ADDRESS_QUOTED + 1];
    baja_quote(address, addr, sizeof addr);
    out.put("setstr \"");
    out.put(addr);
    if (form == ScriptForm::Gateway) {
        char gate[GATEWAY_QUOTED + 1];
        baja_quote(internet_option, gate, sizeof gate);
        out.put(" @");
        out.put(gate);
    }
    out.put("\\r\"\nungetstr \n");
    bool file = form == ScriptForm::Plain && is_file_mode(mode_word);
    out.put(file ? "MAIL_SEND_NETFILE\n" : "MAIL_SEND_NETMAIL\n");
}

void no_mail_prepared() {
    bprintf("\r\n\1n%s\aThe mail could not be prepared: no mail will be sent.\r\n", c_info);
    pause();
}

// The compiler as a program to run: a path without a separator would be
// searched for along PATH.
void as_program(const char* compiler, char* program, size_t size) {
    format_bounded(program, size, "%s%s", host_last_sep(compiler) ? "" : "." HOST_SEP_STR, compiler);
}

}  // namespace

// BAJA.EXE in any letter case, else the POSIX host's name for it (so a
// BBS on a POSIX host seldom has the first).
bool find_compiler(const char* dir, char* out, size_t size) {
    char want[300];
    format_bounded(want, sizeof want, "%sBAJA.EXE", dir);
    if (host_find_seldom(want, out, size)) return true;
    format_bounded(want, sizeof want, "%sbaja", dir);
    return host_find(want, out, size) != 0;
}

void remove_old_module(const char* dir) {
    char name[300];
    format_bounded(name, sizeof name, "%sPELV%d.BIN", dir, node_num);
    host_remove(name);
}

namespace {

// Once more before the compiler runs: removed as the visit began, so it
// is seldom there again (only a compiler run meanwhile leaves one).
void remove_module_again(const char* dir) {
    char name[300], real[512];
    format_bounded(name, sizeof name, "%sPELV%d.BIN", dir, node_num);
    if (host_find_seldom(name, real, sizeof real)) host_remove(real);
}

// What the hand-off made ready for the compiler to run.
struct Prepared {
    char script[512];
    char compiler[512];   // "" when there is none
};

// The exec folder's steps before the compiler runs: the old module gone,
// the script written, the compiler found.  False when no script was made.
//
// One read of the exec folder answers all of them: only this node's door
// writes PELV<node>.* there, and what it changes itself is kept in step;
// the compiler (which writes PELV<node>.BIN) runs after the memo's end;
// BAJA.EXE and baja do not change during a hand-off.  Other nodes' files
// in exec may change meanwhile, but none is looked up here (the folders
// above exec are read only when its name is given in another case, to
// find it).  No key is waited for while the memo lives.
bool prepare(const char* dir, ScriptForm form, const char* address, const char* internet_option,
             const char* mode_word, Prepared& made) {
    HostFolderMemo exec_listing;
    remove_module_again(dir);
    char name[300];
    format_bounded(name, sizeof name, "%sPELV%d.SRC", dir, node_num);
    HostTextOut out;
    if (!out.open_bbs(name)) return false;
    write_script(out, form, address, internet_option, mode_word);
    // The script is made anew for every visit: whole when the compiler sees
    // it is what matters, not that it outlives a power cut.
    if (!out.commit(HostDurability::Unsynced)) return false;
    copy_bounded(made.script, sizeof made.script, out.path());
    if (!find_compiler(dir, made.compiler, sizeof made.compiler)) made.compiler[0] = '\0';
    return true;
}

}  // namespace

void send(const char* address, const char* exec_dir_path, const char* internet_option, const char* mode_word) {
    ScriptForm form = script_form(address, internet_option);
    // Told before the script is begun: no half-made script waits on the
    // caller's key, where a hang-up or a kill would leave it behind.
    if (form == ScriptForm::Gateway && is_file_mode(mode_word)) {
        bprintf("\1r\1hThis system can NOT send files to the internet.\r\n");
        bprintf("You may send a message though.\1n\r\n");
        pause();
    }
    Prepared made;
    if (!prepare(exec_dir_path, form, address, internet_option, mode_word, made)) {
        no_mail_prepared();
        return;
    }
    int result = -1;
    if (made.compiler[0]) {
        char program[520];
        as_program(made.compiler, program, sizeof program);
        const char* argv[] = {program, made.script, nullptr};
        result = host_run(argv, baja_time_limit_s);
    }
    if (result != 0) {
        // Whatever a compiler that failed, crashed or was stopped left is
        // no module to run: it may be half written.
        remove_old_module(exec_dir_path);
        bprintf("\1rBAJA.EXE was not able to compile the source file!\r\n");
        bprintf("There probably isn't enough memory left..\r\n");
        pause();
    }
}
