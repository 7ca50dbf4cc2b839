// The drop file XTRN.DAT and INTRSBBS.DAT through the door interface's
// start-up, in a small BBS tree (its node.dab and user name file).
//
// Input: one byte of flags, then parts separated by kFuzzSeparator:
//   flags bit 0: INTRSBBS.DAT is present (part 2)
//         bit 1: the user name file is part 3 (else the tree's own)
//         bit 2: the drop file's name in upper case (as copied from DOS)
//         bit 3: the node directory given as a long path (padded with ./)
//   part 1: the drop file, part 2: INTRSBBS.DAT, part 3: user/name.dat
// Directory lines such as ../ctrl/ reach the tree from its node directory.
//
// The program table of one start-up is given back by the next one, so
// nothing of it is lost between inputs.
#include <cstring>

#include "common/bounded.h"
#include "fuzz/support/door_session.h"
#include "fuzz/support/fuzz_tree.h"
#include "fuzz/support/fuzz_support.h"

namespace {

// A text read with "cut, then trim": no TAB, nothing of 32 or less at its end.
bool trimmed(const char* text) {
    size_t n = strlen(text);
    return strchr(text, '\t') == nullptr && (n == 0 || static_cast<unsigned char>(text[n - 1]) > ' ');
}

void check_texts() {
    FUZZ_FIELD(user_name); FUZZ_FIELD(user_birth); FUZZ_FIELD(user_phone);
    FUZZ_FIELD(user_flags1); FUZZ_FIELD(user_flags2); FUZZ_FIELD(user_flags3); FUZZ_FIELD(user_flags4);
    FUZZ_FIELD(user_exempt); FUZZ_FIELD(user_rest); FUZZ_FIELD(user_address);
    FUZZ_FIELD(user_location); FUZZ_FIELD(user_zipcode); FUZZ_FIELD(user_realname);
    FUZZ_FIELD(sys_name); FUZZ_FIELD(sys_op); FUZZ_FIELD(sys_guru); FUZZ_FIELD(sys_id);
    FUZZ_FIELD(node_dir); FUZZ_FIELD(ctrl_dir); FUZZ_FIELD(data_dir); FUZZ_FIELD(exec_dir);
    FUZZ_FIELD(text_dir); FUZZ_FIELD(temp_dir);
    FUZZ_FIELD(mdm_init); FUZZ_FIELD(mdm_spec); FUZZ_FIELD(mdm_term);
    FUZZ_FIELD(mdm_dial); FUZZ_FIELD(mdm_offh); FUZZ_FIELD(mdm_answ);
    FUZZ_FIELD(wordwrap);
    for (const char* t : {user_name, sys_name, sys_op, sys_guru, user_phone, mdm_init, mdm_spec, mdm_term,
                          mdm_dial, mdm_offh, mdm_answ, user_address, user_location, user_zipcode})
        fuzz_check(trimmed(t), "a cut-and-trimmed text has no TAB and no trailing blank");
}

void check_dirs() {
    for (const char* d : {ctrl_dir, data_dir, exec_dir, text_dir, temp_dir}) {
        size_t n = strlen(d);
        // A path that fills its whole field has no room for the separator.
        fuzz_check(n == 0 || d[n - 1] == '/' || n == sizeof ctrl_dir - 1, "a BBS directory ends in '/'");
    }
}

void check_program_table() {
    fuzz_check(total_xtrns == 0 || xtrn != nullptr, "a program table of its size");
    for (uint16_t i = 0; i < total_xtrns; i++) {
        fuzz_check(xtrn[i] != nullptr, "every program name allocated");
        fuzz_check(strlen(xtrn[i]) <= 80, "a program name within its line");
        fuzz_check(trimmed(xtrn[i]), "a program name trimmed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t flags = data[0];
    std::vector<std::string> parts = fuzz_parts(data + 1, size - 1, 3);
    bbsfix::BbsTree& t = fuzz_tree();
    FuzzInDir in_root(t.root());
    FuzzSession s(0, 24);
    // On a short screen the NODE.DAB message pauses: a key for every pause.
    s.term.keys(std::string(8, ' '));

    std::string node_rel = "bbs/node" + std::to_string(kTreeNode) + "/";
    fuzz_remove(node_rel + "xtrn.dat");
    fuzz_remove(node_rel + "XTRN.DAT");
    fuzz_write(node_rel + (flags & 4 ? "XTRN.DAT" : "xtrn.dat"), parts[0]);
    if (flags & 1)
        fuzz_write(node_rel + "intrsbbs.dat", parts[1]);
    else
        fuzz_remove(node_rel + "intrsbbs.dat");
    if (flags & 2)
        bbsfix::BbsTree::write_file(t.names_path(), parts[2]);
    else
        t.write_names({"Alice Able", "Bob Baker", "Carol Cole"}, 25);

    std::string given_node_dir = t.node_dir();
    while ((flags & 8) && given_node_dir.size() < 120) given_node_dir += "./";
    copy_field(node_dir, given_node_dir.c_str());
    int code = exit_code_of([] { initdata(); });
    fuzz_close_nodefile();

    fuzz_check(code == -1 || code == 1, "start-up ends only with exit code 1");
    fuzz_check(given_node_dir == node_dir, "the node directory stays as given");
    check_texts();
    check_program_table();
    if (code != -1) return 0;
    check_dirs();
    fuzz_check(name_len == 25 || name_len == 30, "name records of 25 or 30 characters");
    fuzz_check(user_misc == 0 || user_misc == UM_ANSI || user_misc == (UM_ANSI | UM_COLOR), "terminal bits");
    fuzz_check(node_misc <= 0xFFFFu || node_misc == 0xFFFF8000u, "node settings: 16 bits or the default");
    fuzz_check(!fexist((t.node_dir() + "intrsbbs.dat").c_str()), "INTRSBBS.DAT is removed once read");
    return 0;
}
