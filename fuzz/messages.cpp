// The user and node message files through getsmsg and getnmsg, called
// directly or by nodesync from the own node's flags, in the shared tree.
//
// Input: byte 0: the own node's flags (bit 0 NF_USER_MSG, bit 1
// NF_NODE_MSG, bit 2 NF_INTERRUPT); byte 1: its activity; byte 2: bit 0
// ANSI caller, bit 1 through nodesync (else both readers directly), bit 2
// the user message padded to about the most a reader takes at one look;
// byte 3: the padding's last bytes; then parts separated by kFuzzSeparator:
// the user message file, the node message file (each absent when empty).
#include "fuzz/support/door_session.h"
#include "fuzz/support/fuzz_tree.h"
#include "fuzz/support/fuzz_support.h"
#include "mylibs/msgfiles.h"

namespace {

struct MsgFile {
    std::string path;
    std::string text;   // empty: absent
    bool whole() const { return !text.empty() && text.size() <= kMsgShowMax; }
    bool longer() const { return text.size() > kMsgShowMax; }
};

MsgFile put(const std::string& path, const std::string& text) {
    if (!text.empty()) bbsfix::BbsTree::write_file(path, text);
    return {path, text};
}

uint16_t own_flags() { return fuzz_tree().node(kTreeNode).flags; }

// What a reader leaves: a file it could take whole is empty; of a longer
// one a part from its end (all of it taken when a code S in a shown text
// looked again); any other is as it was.  Returns what is left.
std::string check_left(const MsgFile& f, const char* what) {
    bool exists = bbsfix::BbsTree::exists(f.path);
    std::string left = exists ? bbsfix::BbsTree::read_file(f.path) : "";
    if (f.whole()) {
        fuzz_check(exists && left.empty(), what);
    } else if (f.longer()) {
        fuzz_check(exists && left.size() < f.text.size() &&
                       f.text.compare(f.text.size() - left.size(), left.size(), left) == 0,
                   what);
    } else {
        fuzz_check(!exists, what);
    }
    return left;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint16_t flags = 0;
    if (data[0] & 1) flags |= NF_USER_MSG;
    if (data[0] & 2) flags |= NF_NODE_MSG;
    if (data[0] & 4) flags |= NF_INTERRUPT;
    std::vector<std::string> parts = fuzz_parts(data + 4, size - 4, 2);
    if (data[2] & 4) parts[0].resize(kMsgShowMax - 1 + data[3] % 3, 'x');

    FuzzSession s(data[2] & 1 ? UM_ANSI | UM_COLOR : 0, 24);
    fuzz_session_in_tree();
    bbsfix::BbsTree& t = fuzz_tree();
    bbsfix::NodeState own;
    own.status = NODE_IN_USE;
    own.activity = data[1];
    own.caller = kTreeUser;
    own.flags = flags;
    t.set_node(kTreeNode, own);
    MsgFile user = put(t.user_msg_path(kTreeUser), parts[0]);
    MsgFile node = put(t.node_msg_path(kTreeNode), parts[1]);
    s.term.keys(std::string(32, ' '));

    if (data[2] & 2) {
        int code = exit_code_of([] { nodesync(); });
        fuzz_check(code == -1 || code == 0, "nodesync ends the program only with code 0");
        if (flags & NF_USER_MSG) {
            std::string left = check_left(user, "the user messages are taken from the front");
            if (!user.text.empty())
                fuzz_check(!(own_flags() & NF_USER_MSG) == left.empty(), "messages left keep their flag, others clear it");
        }
        if ((flags & NF_NODE_MSG) && code == -1) {
            check_left(node, "the node messages are taken from the front");
            fuzz_check(!(own_flags() & NF_NODE_MSG) == !node.longer(), "the node message flag stays for the rest only");
        }
        fuzz_check(code == 0 || !(flags & NF_INTERRUPT), "an interrupted node ends the program");
    } else {
        int code = exit_code_of([] { getsmsg(kTreeUser); });
        fuzz_check(code == -1 || code == 0, "getsmsg ends the program only with code 0");
        std::string left = check_left(user, "the user messages are taken from the front");
        if (!user.text.empty())
            fuzz_check(!(own_flags() & NF_USER_MSG) == left.empty(), "messages left keep their flag, others clear it");
        if (user.text.empty()) fuzz_check((own_flags() & NF_USER_MSG) == (flags & NF_USER_MSG), "no messages, flag kept");
        if (code == -1) {
            code = exit_code_of([] { getnmsg(); });
            fuzz_check(code == -1 || code == 0, "getnmsg ends the program only with code 0");
            check_left(node, "the node messages are taken from the front");
            fuzz_check(!(own_flags() & NF_NODE_MSG) == !node.longer(), "the node message flag stays for the rest only");
        }
    }
    fuzz_check(line_copy_sound(), "line copy within 512 bytes");
    fuzz_close_nodefile();
    return 0;
}
