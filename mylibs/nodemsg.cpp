// The dialog that sends a one-line message to another node or to all nodes
// (the Ctrl-P screen): pick a node from the list of active ones, type the
// line, and leave it in the node message files.
#include <cstring>

#include "common/bounded.h"
#include "mylibs/bbsio.h"

namespace {

bool sender_is_sysop() { return static_cast<int>(user_level) >= static_cast<int>(sysop_level); }

// Reads a node's record for a look only; unreadable counts as idle.
NodeRecord look_at(uint8_t number) {
    NodeRecord r{};
    getnodedat(number, &r, false);
    return r;
}

// The message line; empty when the caller typed nothing.
bool read_message_line(char (&line)[71]) {
    bputs("\1_\1y\1hMessage: ");
    line[0] = '\0';
    return getstr(line, 70, K_LINE) > 0 && line[0];
}

void send_to_one(uint8_t target, const char* sender) {
    if (target == 0 || target > sys_nodes) return;
    NodeRecord r = look_at(target);
    bool sysop = sender_is_sysop();
    if (r.status != NODE_IN_USE && !sysop) {
        bprintf("\r\n\1_\1w\1hNode %d is not in use.\r\n", target);
        return;
    }
    if (target == node_num) {
        bputs("\r\nThere's no need to send a message to yourself.\r\n");
        return;
    }
    if ((r.flags & NF_NO_PAGING) && !sysop) {
        bprintf("\r\n\1r\1h\1iDon't bug %s.\1n\r\n",
                (r.flags & NF_ANONYMOUS) ? "UNKNOWN USER" : username(r.caller_number));
        return;
    }
    char line[71];
    if (!read_message_line(line)) return;
    char text[512];
    format_bounded(text, sizeof text, "\a\1_\1w\1hNode %2d: \1g%s\1n\1g sent you a message:\r\n\1w\1h\0014%s\1n\r\n",
                   node_num, sender, line);
    putnmsg(target, text);
}

void send_to_all(const char* sender) {
    char line[71];
    if (!read_message_line(line)) return;
    char text[512];
    format_bounded(text, sizeof text,
                   "\a\1_\1w\1hNode %2d: \1g%s\1n\1g sent all nodes a message:\r\n\1w\1h\0014%s\1n\r\n", node_num,
                   sender, line);
    bool sysop = sender_is_sysop();
    for (int i = 1; i <= sys_nodes; i++) {
        if (i == node_num) continue;
        NodeRecord r = look_at(static_cast<uint8_t>(i));
        bool reachable = r.status == NODE_IN_USE || (r.status == NODE_QUIET && sysop);
        if (reachable && (sysop || !(r.flags & NF_NO_PAGING))) putnmsg(i, text);
    }
}

}  // namespace

void nodemsg() {
    if (!ctrl_dir[0]) return;
    if (strchr(user_rest, 'C')) {
        bputs("You cannot send messages.\r\n");
        return;
    }
    NodeRecord own = look_at(node_num);
    const char* sender = (own.flags & NF_ANONYMOUS) ? "UNKNOWN USER" : user_name;
    wordwrap[0] = '\0';
    if (lastnodemsg && look_at(lastnodemsg).status != NODE_IN_USE) lastnodemsg = 0;
    if (!whos_online(false)) return;
    bprintf("\r\n\1n\1gNumber of node to send message to, \1w\1hA\1n\1gll, or \1w\1hQ\1n\1guit [%u]: \1w\1h",
            lastnodemsg);
    char keys[] = "QA";
    int answer = getkeys(keys, sys_nodes);
    // Ctrl-C at the prompt gives up, like Q: it must not pick the default.
    if (aborted || answer == 'Q') return;
    if (answer == 'A') {
        send_to_all(sender);
        return;
    }
    uint8_t target = lastnodemsg;
    if (answer & 0x8000) {
        target = static_cast<uint8_t>(answer & 0x7FFF);
        lastnodemsg = target;
    }
    send_to_one(target, sender);
}
