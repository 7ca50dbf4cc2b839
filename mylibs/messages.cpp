// Reading the messages waiting for this caller and this node, and leaving a
// message for another node.  Who writes first and who clears a flag when is
// what keeps a message from ever sitting in a file without its flag:
//   writer: append and close, then set the flag;
//   both readers: read and empty the file and clear the flag while they
//   still hold the file, so no writer can slip a message in between; a
//   take that fails leaves the flag up, so the messages are not forgotten
//   (a file server that goes away between a clear and a take would
//   otherwise leave them unflagged);
//   the first look of a visit also takes files holding messages whose
//   flag is down.
// A file too long for one look keeps the rest, and its flag stays (or is
// raised again) while the reader still holds it: the next look shows more.
// One visit shows at most kMsgVisitMax bytes of messages, so a flood from
// another node cannot keep the caller from the door: after that the files
// and flags are left for the BBS or the next visit, and the caller is told
// once.
#include <cstdarg>

#include "common/bounded.h"
#include "host/wildcard.h"
#include "mylibs/msgfiles.h"
#include "mylibs/nodeio.h"
#include "mylibs/bbsio.h"

namespace {

// A shown text may hold the code S, which looks for messages again: the
// reader showing then does not take the next part of its own file, which
// would come in the middle of the part it is showing.  It waits for the
// next prompt.
bool showing_user_msgs = false, showing_node_msgs = false;

class Showing {
public:
    explicit Showing(bool& flag) : flag_(flag) { flag_ = true; }
    ~Showing() { flag_ = false; }
    Showing(const Showing&) = delete;
    Showing& operator=(const Showing&) = delete;

private:
    bool& flag_;
};

constexpr long kMsgVisitMax = 4L * kMsgShowMax;
long shown_this_visit = 0;
bool told_next_visit = false;
// The first look of a visit also finds messages left without their flag.
bool looked_this_visit = false;

// A message that arrives mid-line (after a prompt) starts on a line of its
// own, not glued to the prompt's last word.  Straight after a message
// whose text has no line end nothing else was written: the next one goes
// on where it stopped, as the file holds them.
unsigned long count_after_message = 0;
bool after_message = false;

void start_on_a_new_line() {
    bool continues = after_message && output_count() == count_after_message;
    if (output_column() > 1 && !continues) bputs("\r\n");
}

void shown_a_message() {
    after_message = true;
    count_after_message = output_count();
}

// While output is stopped (Ctrl-C ended the look) the words would be
// lost: they wait for the next prompt's look.
void tell_next_visit() {
    if (told_next_visit || aborted) return;
    told_next_visit = true;
    start_on_a_new_line();
    bputs("\1n\1hMore messages are waiting: they follow at your next visit.\1n\r\n");
}

// Room for one more whole look in this visit's share.
bool room_for_a_look() { return shown_this_visit + kMsgShowMax <= kMsgVisitMax; }

// false once this visit has shown its share; a file with messages left
// is then told about once.
bool visit_share_left(const char* name) {
    if (room_for_a_look()) return true;
    if (flength(name) > 0) tell_next_visit();
    return false;
}

void show_taken(const TakenFile& t) {
    msg_show(t.text, t.length);
    shown_a_message();
    shown_this_visit += t.length;
    if (!t.rest_left) return;
    if (room_for_a_look()) {
        msg_show_more_waiting(t.text, t.length);
        return;
    }
    if (t.length > 0 && t.text[t.length - 1] != '\n') bputs("\r\n");
    tell_next_visit();
}

// A file found empty (or that could not be looked at): the flag goes
// down, and up again when the file holds messages after all (a writer
// appended meanwhile and found the flag still up, or the file server is
// back).
void clear_node_flag_unless_refilled(const char* name) {
    if (!node_flag_update(node_num, NF_NODE_MSG, false, false, 0)) return;
    if (flength(name) > 0) node_flag_update(node_num, NF_NODE_MSG, true, false, 0);
}

}  // namespace

void getsmsg(int usernumber) {
    // While output is stopped (Ctrl-C) nothing could be shown: leave the
    // file and the flag for the next look.
    if (!data_dir[0] || aborted || showing_user_msgs) return;
    char name[256];
    user_msg_name(static_cast<unsigned>(usernumber), name, sizeof name);
    if (!visit_share_left(name)) return;
    TakenFile t;
    msg_take(name, &t);
    switch (t.status) {
        case TAKE_EMPTY: return;
        case TAKE_OPEN_FAILED: bprintf("\aError opening %s for read/write access\r\n", t.path); return;
        case TAKE_ALLOC_FAILED:
            bprintf("\aError allocating %u bytes of memory for %s\r\n", static_cast<unsigned>(t.length + 1), t.path);
            return;
        case TAKE_READ_FAILED:
            bprintf("\aError reading %u bytes from %s\r\n", static_cast<unsigned>(t.length), t.path);
            return;
        case TAKE_DONE: break;
    }
    NodeRecord own{};
    getnodedat(node_num, &own, false);
    if (((own.flags & NF_USER_MSG) != 0) != t.rest_left) {
        NodeRecord mine{};
        getnodedat(node_num, &mine, true);
        if (t.rest_left)
            mine.flags |= NF_USER_MSG;
        else
            mine.flags &= static_cast<uint16_t>(~NF_USER_MSG);
        putnodedat(node_num, &mine);
    }
    t.close();
    if (own.activity == 0 || own.activity == 10) bputs("\r\n");
    start_on_a_new_line();
    Showing showing(showing_user_msgs);
    show_taken(t);
}

void getnmsg() {
    if (!data_dir[0] || aborted || showing_node_msgs) return;
    char name[256];
    node_msg_name(node_num, name, sizeof name);
    if (!visit_share_left(name)) return;   // the flag stays up
    TakenFile t;
    msg_take(name, &t);
    switch (t.status) {
        case TAKE_EMPTY: clear_node_flag_unless_refilled(name); return;
        case TAKE_OPEN_FAILED: plainf("Couldn't open %s for read/write\r\n", t.path); return;
        case TAKE_ALLOC_FAILED:
            plainf("Couldn't allocate %lu bytes for %s\r\n", static_cast<unsigned long>(t.length + 1), t.path);
            return;
        case TAKE_READ_FAILED:
            plainf("Couldn't read %lu bytes from %s\r\n", static_cast<unsigned long>(t.length), t.path);
            return;
        case TAKE_DONE: break;
    }
    // Down once the messages are taken, while the file is still held, so
    // that no writer's append falls between; up again for a rest left.
    node_flag_update(node_num, NF_NODE_MSG, t.rest_left, false, 0);
    t.close();
    start_on_a_new_line();
    Showing showing(showing_node_msgs);
    show_taken(t);
}

namespace {

// The two message files of this visit by their names in the folder, found
// in one listing of it whatever their letter case: most visits have
// neither, and each lookup by name costs a round trip on a shared tree.
struct OwnFiles {
    const char* user;
    const char* node;
    bool user_there = false, node_there = false;
};

void note_own_file(const char* name, void* ctx) {
    OwnFiles& own = *static_cast<OwnFiles*>(ctx);
    if (own.user && host_wild_match(own.user, name)) own.user_there = true;
    if (host_wild_match(own.node, name)) own.node_there = true;
}

const char* base_name(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; p++)
        if (host_is_sep(*p)) base = p + 1;
    return base;
}

}  // namespace

uint16_t msg_flags_to_look_at(uint16_t flags) {
    if (looked_this_visit || !data_dir[0]) return flags;
    looked_this_visit = true;
    if ((flags & NF_USER_MSG) && (flags & NF_NODE_MSG)) return flags;
    char user[256], node[256], folder[256];
    user_msg_name(user_number, user, sizeof user);
    node_msg_name(node_num, node, sizeof node);
    format_bounded(folder, sizeof folder, "%sMSGS", data_dir);
    OwnFiles own{user_number > 0 ? base_name(user) : nullptr, base_name(node)};
    if (host_list_dir(folder, note_own_file, &own) != 0) return flags;
    if (own.user_there && flength(user) > 0) flags |= NF_USER_MSG;
    if (own.node_there && flength(node) > 0) flags |= NF_NODE_MSG;
    return flags;
}

void messages_visit_reset() {
    shown_this_visit = 0;
    looked_this_visit = false;
    told_next_visit = false;
}

void putnmsg(int node, const char* text) {
    if (!data_dir[0] || node < 1 || node > 255) return;
    char name[256], path[256];
    node_msg_name(static_cast<unsigned>(node), name, sizeof name);
    size_t length = strlen(text);
    switch (msg_append(name, text, length, path, sizeof path)) {
        case APPEND_OPEN_FAILED: plainf("Couldn't open %s for append\r\n", path); return;
        case APPEND_WRITE_FAILED:
            plainf("Error writing %u bytes to %s\r\n", static_cast<unsigned>(length), path);
            return;
        case APPEND_DONE: break;
    }
    // A node that is not in use keeps the message in its file unflagged.
    // A flag that cannot be raised leaves the message unannounced until the
    // node's next visit: the send is not reported as done.
    if (!node_flag_update(static_cast<uint8_t>(node), NF_NODE_MSG, true, true, 0))
        plainf("Couldn't flag node %d for the message in %s\r\n", node, path);
}
