// Node status lines: one line per node record (what the node is doing, its
// flag letters, and for system operators the hidden flags and error count),
// and the list of who is online.
#include <cstring>

#include "mylibs/bbsio.h"

namespace {

// A level equal to sysop_level already counts as system operator. The result decides both which
// nodes are listed and how much of each record is shown.
bool viewer_is_sysop() { return static_cast<int>(user_level) >= static_cast<int>(sysop_level); }

// Status codes whose text needs no field of the record.
const char* const kStatusText[] = {
    "Waiting for call",                          // 0 idle
    "At logon prompt",                           // 1
    nullptr,                                     // 2 new user (with the connection)
    nullptr,                                     // 3 in use (caller and activity)
    nullptr,                                     // 4 quiet (as 3 for operators)
    "Offline",                                   // 5
    "Networking",                                // 6
    "Waiting for all nodes to become inactive",  // 7
    "Running external event",                    // 8
};

// Activity codes whose text needs no field of the record.
const char* const kActivityText[] = {
    "at main menu",           // 0
    "reading messages",       // 1
    "reading mail",           // 2
    "sending mail",           // 3
    "reading text files",     // 4
    "reading sent mail",      // 5
    "posting message",        // 6
    "posting auto-message",   // 7
    nullptr,                  // 8 external program
    "changing defaults",      // 9
    "at transfer menu",       // 10
    "downloading",            // 11
    "uploading",              // 12
    "transferring bidirectional",  // 13
    "listing files",          // 14
    "logging on",             // 15
    nullptr,                  // 16 local chat
    nullptr,                  // 17 multinode chat
    nullptr,                  // 18 chat with the guru
    "in chat section",        // 19
    "performing sysop activities",  // 20
    "transferring QWK packet",      // 21
};

// detail counts programs from 1, with 0 meaning the menu, so detail 1 names xtrn[0].
void print_external_program(uint16_t detail) {
    if (detail == 0) {
        bputs("at external program menu");
        return;
    }
    // The range and null tests come before the index, because detail is read from the node file
    // and may not fit the programs loaded here. A number without a name still prints the general
    // wording.
    const char* name = (detail <= total_xtrns && xtrn) ? xtrn[detail - 1] : nullptr;
    bputs("running ");
    bputs(name && name[0] ? name : "external program");
}

void print_chat_channel(uint16_t detail) {
    if (detail == 0) {
        bputs("in multinode global chat channel");
        return;
    }
    // The low byte is the channel and bits 8 to 12 only decide the star: detail 0x0203 prints
    // "channel 3*".
    bprintf("in multinode chat channel %d", detail & 0xFF);
    if ((detail >> 8) & 0x1F) bputs("*");
}

// Codes with fixed text are answered from the table. A null entry, or a code past its end such as
// 22, goes on to the switch, where detail takes the meaning that code gives it. A code unknown to
// both prints as its number.
void print_activity(const NodeRecord& r) {
    size_t count = sizeof kActivityText / sizeof kActivityText[0];
    if (r.activity < count && kActivityText[r.activity]) {
        bputs(kActivityText[r.activity]);
        return;
    }
    switch (r.activity) {
        case 8: print_external_program(r.detail); break;
        case 16: bprintf("in local chat with %s", sys_op); break;
        case 17: print_chat_channel(r.detail); break;
        case 18: bprintf("chatting with %s", sys_guru); break;
        case 22: bprintf("in private chat with node %u", static_cast<unsigned>(r.detail)); break;
        case 23: bprintf("paging node %u for private chat", static_cast<unsigned>(r.detail)); break;
        case 24: bprintf("retrieving from device #%d", r.detail); break;
        default: bprintf("%d", r.activity); break;
    }
}

// Minutes after midnight as a twelve-hour clock time.
void print_eta(uint16_t minutes) {
    int h = minutes / 60, m = minutes % 60;
    // Chosen while h is still on the 24-hour clock, since folding would lose the half. 810 minutes
    // gives 13:30 and prints 01:30 pm; 0 gives 12:00 am and 720 gives 12:00 pm.
    const char* half = h < 12 ? "am" : "pm";
    if (h == 0) h = 12;
    else if (h > 12) h -= 12;
    bprintf(" ETA %02d:%02d %s", h, m, half);
}

void print_in_use(const NodeRecord& r, bool sysop) {
    attr(10);
    // An anonymous caller's name is withheld from ordinary viewers, while operators still see it
    // here and get the A letter from print_operator_flags.
    bputs((r.flags & NF_ANONYMOUS) && !sysop ? "UNKNOWN USER" : username(r.caller_number));
    attr(2);
    bputs(" ");
    print_activity(r);
    if (r.connect_rate == 0) bputs(" locally");
    else bprintf(" at %ubps", static_cast<unsigned>(r.connect_rate));
    // While downloading, detail holds the expected finish in minutes after midnight;
    // print_activity leaves it unused for this code.
    if (r.activity == 11) print_eta(r.detail);
}

void print_status(const NodeRecord& r, bool sysop) {
    size_t count = sizeof kStatusText / sizeof kStatusText[0];
    if (r.status < count && kStatusText[r.status]) {
        bputs(kStatusText[r.status]);
        return;
    }
    switch (r.status) {
        case NODE_NEW_USER:
            attr(10);
            bputs("New user");
            attr(2);
            bputs(" applying for access ");
            if (r.connect_rate == 0) bputs("Locally");
            else bprintf("at %ubps", static_cast<unsigned>(r.connect_rate));
            break;
        case NODE_QUIET:
            if (!sysop) {
                bputs("Waiting for call");
                break;
            }
            print_in_use(r, sysop);
            break;
        case NODE_IN_USE: print_in_use(r, sysop); break;
        case NODE_WAITING_EVENT: bprintf("Waiting for node %d to finish external event", r.detail); break;
        default: break;  // unknown codes show nothing
    }
}

void print_general_flags(const NodeRecord& r, bool sysop) {
    uint16_t mask = 0x0002;
    if (r.status == NODE_IN_USE || sysop) mask |= 0x0838;
    uint16_t shown = r.flags & mask;
    if (!shown) return;
    bputs(" (");
    if (shown & 0x0020) bputs("A");
    if (r.flags & 0x0002) bputs("L");
    if (shown & (NF_USER_MSG | NF_NODE_MSG)) bputs("M");
    if (shown & NF_NO_PAGING) bputs("P");
    bputs(")");
}

void print_operator_flags(const NodeRecord& r) {
    if (!(r.flags & 0x03C5) && r.status != NODE_QUIET) return;
    struct Letter {
        uint16_t bit;
        const char* text;
    };
    // Q (the quiet status) stands between U and E.
    static const Letter before_q[] = {{NF_ANONYMOUS, "A"}, {NF_INTERRUPT, "I"}, {0x0080, "R"}, {0x0040, "U"}};
    static const Letter after_q[] = {{0x0100, "E"}, {0x0200, "D"}};
    bputs(" [");
    for (const Letter& l : before_q)
        if (r.flags & l.bit) bputs(l.text);
    if (r.status == NODE_QUIET) bputs("Q");
    for (const Letter& l : after_q)
        if (r.flags & l.bit) bputs(l.text);
    bputs("]");
}

}  // namespace

// Prints one complete line from a record already read; it neither reads the node file nor changes
// the record.
void printnodedat(uint8_t number, NodeRecord* record) {
    const NodeRecord& r = *record;
    bool sysop = viewer_is_sysop();
    attr(15);
    bprintf("Node %2d: ", number);
    attr(2);
    print_status(r, sysop);
    print_general_flags(r, sysop);
    if (sysop) print_operator_flags(r);
    if (r.error_count && sysop) {
        attr(0x8C);
        bprintf(" %d error%s", r.error_count, r.error_count > 1 ? "s" : "");
    }
    bputs("\r\n");
}

int whos_online(bool listself) {
    if (!ctrl_dir[0]) return 0;
    bool sysop = viewer_is_sysop();
    bputs("\r\n");
    int count = 0;
    for (int i = 1; i <= sys_nodes; i++) {
        // A record that cannot be read counts as an idle node, never as a
        // copy of the node before it.
        NodeRecord r{};
        getnodedat(static_cast<uint8_t>(i), &r, false);
        if (i == node_num) {
            if (listself) printnodedat(static_cast<uint8_t>(i), &r);
            continue;
        }
        if (r.status == NODE_IN_USE || (r.status == NODE_QUIET && sysop)) {
            printnodedat(static_cast<uint8_t>(i), &r);
            count++;
            if (lastnodemsg == 0) lastnodemsg = static_cast<uint8_t>(i);
        }
    }
    if (count == 0) bputs("\1nNo other active nodes.\r\n");
    return count;
}
