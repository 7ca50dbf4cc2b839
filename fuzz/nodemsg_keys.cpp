// Key streams through the hot keys with their real screens: Ctrl-P opens
// the node-message dialog and Ctrl-U the list of who is online, over node
// records from the input, until the keys run out.
//
// Input: byte 0: the caller's level; byte 1: bits 0-2 the number of nodes
// less one (modulo 6), bit 3 the caller may not send messages (C), bit 4
// ANSI caller; byte 2: the default target; then parts separated by
// kFuzzSeparator: the node file (4 records, zeros added), the keys.
//
// Every message file left must hold only whole messages of the dialog's
// form, in files of other nodes that could be sent to, and every node in
// use that got one must have its message flag.
#include <cstring>

#include "common/bounded.h"
#include "fuzz/support/door_session.h"
#include "fuzz/support/fuzz_tree.h"
#include "fuzz/support/fuzz_support.h"
#include "mylibs/nodeio.h"

namespace {

// Takes one whole message of the dialog's form off the front of `text`.
bool take_message(std::string& text, const std::string& sender, bool* to_all) {
    char head[64];
    snprintf(head, sizeof head, "\a\1_\1w\1hNode %2d: \1g", kTreeNode);
    std::string one = std::string(head) + sender + "\1n\1g sent you a message:\r\n\1w\1h\0014";
    std::string all = std::string(head) + sender + "\1n\1g sent all nodes a message:\r\n\1w\1h\0014";
    size_t skip;
    if (text.compare(0, one.size(), one) == 0) {
        skip = one.size();
        *to_all = false;
    } else if (text.compare(0, all.size(), all) == 0) {
        skip = all.size();
        *to_all = true;
    } else {
        return false;
    }
    size_t end = text.find("\1n\r\n", skip);
    if (end == std::string::npos) return false;
    std::string line = text.substr(skip, end - skip);
    if (line.empty() || line.size() > 70) return false;
    for (char c : line)
        if (static_cast<unsigned char>(c) < 32) return false;
    text.erase(0, end + 4);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    std::vector<std::string> parts = fuzz_parts(data + 3, size - 3, 2);
    FuzzSession s(data[1] & 16 ? UM_ANSI | UM_COLOR : 0, 24);
    fuzz_session_in_tree();
    hotkey_screens_reset();
    user_level = static_cast<int8_t>(data[0]);
    sys_nodes = static_cast<uint8_t>(1 + (data[1] & 7) % 6);
    if (data[1] & 8) copy_field(user_rest, "C");
    lastnodemsg = data[2];
    bool sysop = static_cast<int>(user_level) >= static_cast<int>(sysop_level);

    std::string records = parts[0];
    records.resize(kTreeNodes * NODE_RECORD_SIZE, '\0');
    bbsfix::BbsTree& t = fuzz_tree();
    bbsfix::BbsTree::write_file(t.node_dab_path(), records);
    s.term.keys(parts[1]);
    for (;;) {
        int code = exit_code_of([] { getkey(0); });
        if (code == -1) continue;
        fuzz_check(code == 0, "the keys end the program only with code 0");
        break;
    }
    fuzz_check(line_copy_sound(), "line copy within 512 bytes");
    fuzz_close_nodefile();

    NodeRecord before[kTreeNodes];
    for (int i = 0; i < kTreeNodes; i++)
        node_decode(reinterpret_cast<const unsigned char*>(records.data()) + i * NODE_RECORD_SIZE, &before[i]);
    std::string sender = before[kTreeNode - 1].flags & NF_ANONYMOUS ? "UNKNOWN USER" : user_name;
    for (int n = 1; n <= 255; n++) {
        std::string path = t.node_msg_path(n);
        if (!bbsfix::BbsTree::exists(path)) continue;
        std::string text = bbsfix::BbsTree::read_file(path);
        fuzz_check(!strchr(user_rest, 'C'), "a caller without the right sends nothing");
        fuzz_check(n != kTreeNode && n <= sys_nodes, "messages go to other nodes of the system");
        // A node beyond the file's records reads as an idle one.
        NodeRecord r = n <= kTreeNodes ? before[n - 1] : NodeRecord{};
        bool in_use = r.status == NODE_IN_USE || r.status == NODE_QUIET;
        while (!text.empty()) {
            bool to_all = false;
            fuzz_check(take_message(text, sender, &to_all), "a message file holds whole messages");
            if (to_all)
                fuzz_check((r.status == NODE_IN_USE || (r.status == NODE_QUIET && sysop)) && (sysop || !(r.flags & NF_NO_PAGING)),
                           "a message to all reaches only nodes that may get it");
            else
                fuzz_check(sysop || (r.status == NODE_IN_USE && !(r.flags & NF_NO_PAGING)),
                           "a message to one node only where it may go");
        }
        if (in_use) fuzz_check(t.node(n).flags & NF_NODE_MSG, "a node in use is told of its message");
    }
    return 0;
}
