// The door's entry: the command line, the BBS environment, the kit's
// start-up with the configuration file, the run order of a visit, and the
// hook the kit calls at every end.
#include <cstdio>
#include <cstring>

#include "common/bounded.h"
#include "doorkit/kit.h"
#include "host/host.h"
#include "mylibs/bbsio.h"
#include "pelvane/pelvane.h"
#include "pelvane/version.h"

char configfile[128];
char executable[13];

namespace {

const char kProgramName[] = PELV_PROGRAM_NAME;

bool same_word(const char* a, const char* b) { return book_compare(a, b) == 0; }

bool has_three_letter_extension(const char* path) {
    const char* slash = host_last_sep(path);
    const char* base = slash ? slash + 1 : path;
    const char* dot = strrchr(base, '.');
    if (!dot || dot == base || strlen(dot) != 4) return false;
    for (const char* p = dot + 1; *p; p++) {
        char c = *p;
        bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

}  // namespace

void make_configfile(const char* own_path) {
    size_t len = strlen(own_path);
    bool ext3 = has_three_letter_extension(own_path);
    size_t need = ext3 ? len : len + 4;
    const char* path = own_path;
    if (need >= sizeof configfile) {
        // A path this long cannot be held: the bare file name is looked
        // for in the current directory, the door's own when the BBS runs it.
        const char* slash = host_last_sep(own_path);
        path = slash ? slash + 1 : own_path;
        len = strlen(path);
    }
    configfile[0] = '\0';
    if (ext3) {
        copy_prefix(configfile, sizeof configfile, path, len - 3);
        append_field(configfile, "CFG");
    } else {
        copy_field(configfile, path);
        append_field(configfile, ".cfg");
    }
}

void command_line() {
    plainf("The required command line parameters are:\n\n");
    plainf("  1- EMAIL or FILE option (or use CONFIG to configure program)\n");
    plainf("       %s EMAIL  (for E-mail operation)\n\n", executable);
    host_exit(1);
}

void BeforeExitFunction() {
    // Every stream of the program is finished before the door returns to
    // the BBS; the door's own files are closed by their users.
    std::fflush(nullptr);
}

void InitPelvane() {
    pelvane_settings_defaults();
    kit_control.kit_config_file = option_config;
    kit_control.kit_config_function = MyConfig;
    kit_control.kit_before_exit = BeforeExitFunction;
    kit_init();
    kit_set_statusline(8);
    kit_control.kit_status_on = false;
    kit_clr_scr();
}

int pelvane_main(int argc, char** argv) {
    copy_field(kit_control.kit_prog_name, kProgramName);
    copy_field(executable, HOST_DOOR_COMMAND);

    char self[512];
    if (host_self_path(argc > 0 ? argv[0] : "pelvane", self, sizeof self) != 0)
        copy_field(self, argc > 0 ? argv[0] : "pelvane");
    make_configfile(self);
    kit_control.kit_config_filename = configfile;

    if (argc != 2) command_line();
    if (same_word(argv[1], "config")) {
        kit_control.kit_force_local = true;
        Config();
        kit_exit(0, false);
    }
    if (!same_word(argv[1], "EMAIL") && !same_word(argv[1], "FILE")) command_line();

    // An empty value names no directory: it is treated as unset.
    const char* node = host_getenv("SBBSNODE");
    if (!node || !*node) {
        plainf("\r\nSBBSNODE environment variable must be set\r\n");
        host_exit(0);
    }
    copy_field(node_dir, node);
    backslash(node_dir, sizeof node_dir);

    // The BBS's directories, resolved as the drop file is read, are held
    // open for the visit: each later look-up in them starts there.
    HostFolderHold bbs_folders;
    initdata();
    sec_warn = 120;
    sec_timeout = 180;
    kit_control.kit_force_local = true;
    InitPelvane();

    remove_old_module(exec_dir);
    // After the drop file (the user number) and the configuration (the
    // door directory, the colours), and before the book is loaded or made:
    // what is loaded is then what no other node will write over.
    if (!hold_book()) return 0;
    read_add(internet);
    showuser(exec_dir, argv[1], internet, timezones);
    return write_user();
}
