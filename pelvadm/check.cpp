// pelvadm check [NODE_DIR]: the set-up as the door on that node would meet
// it, read with the door's own readers; nothing is changed.
#include <string>

#include "pelvadm/check.h"

int adm_check(const AdmArgs& args) {
    // The node directory is named from where the sysop stands; the rest
    // is read from the door directory, where the BBS starts the door.
    std::string node = check_node_dir(args.words.empty() ? nullptr : args.words[0]);
    if (!adm_enter_door_dir(args)) return ADM_FILE;
    bool session = check_session(node);
    if (session) {
        check_bbs_files();
        check_compiler();
    }
    check_configuration();
    check_door_dir();
    if (session) check_caller_book();
    int problems = check_problems();
    if (problems)
        adm_say("%d problem%s: the door would not run cleanly", problems, problems == 1 ? "" : "s");
    else
        adm_say("the door would run cleanly");
    return problems ? ADM_PROBLEM : ADM_OK;
}
