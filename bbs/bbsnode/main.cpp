// bbsnode: the BBS stand-in's node tool.  Does to a BBS tree what the BBS
// or a door on another node would: marks nodes in use, quiet or idle, tells
// a node's door to end, leaves user and node messages with their flags,
// and prints the node records.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bbs/lib/nodetool.h"
#include "common/bounded.h"
#include "mylibs/nodeio.h"

namespace {

const char kHelp[] =
    "usage: bbsnode (--bbs DIR | --ctrl DIR --data DIR) [--nodes N] COMMAND [ARGS] [OPTIONS]\n"
    "\n"
    "Acts on a BBS tree as the BBS or a door on another node would.\n"
    "  --bbs DIR    the tree's root: control directory DIR/ctrl, data directory DIR/data\n"
    "  --ctrl DIR   the control directory (holds node.dab)\n"
    "  --data DIR   the data directory (holds user/name.dat and msgs/)\n"
    "  --nodes N    grow node.dab to N records first (new records are idle)\n"
    "\n"
    "commands:\n"
    "  show [NODE...]         print the node records (all when none is named)\n"
    "  use NODE USER          mark NODE in use by user number USER\n"
    "  quiet NODE USER        mark NODE in use by USER, hidden from other callers\n"
    "  idle NODE              mark NODE waiting for a call (all flags cleared)\n"
    "  interrupt NODE         tell the door on NODE to end\n"
    "  nodemsg NODE TEXT      leave a message in NODE's message file and flag NODE\n"
    "  usermsg USER TEXT      leave a message for user USER and flag every node USER is on\n"
    "\n"
    "options of use and quiet:\n"
    "  --activity N  what the caller is doing (0 main menu, 1 reading messages, ...)\n"
    "  --detail N    the activity's detail number\n"
    "  --rate BPS    connection rate (0 = local, the default)\n"
    "  --errors N    error count\n"
    "  --flags F     the node flags: a number (0x0010) or names joined by commas:\n"
    "                anonymous, interrupt, usermsg, nopaging, nodemsg\n"
    "options of nodemsg and usermsg:\n"
    "  --from-node N --from NAME\n"
    "                write TEXT as the door does for a message from node N by NAME\n"
    "TEXT takes the escapes \\r \\n \\a \\t \\\\ \\xHH and octal \\NNN (\\1 is Ctrl-A, the\n"
    "attribute code lead-in); CR LF is added unless TEXT ends with a line end.\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be opened, read or written, 2 bad usage.\n";


// It does not return, so number_arg and node_arg can call it in the middle of their work without a
// result to fall back on. The exit status is 2 for bad usage.
[[noreturn]] void usage_error(const char* what, const char* arg = "") {
    plainf("bbsnode: %s%s\ntry bbsnode --help\n", what, arg);
    host_exit(2);
}

// Base 0 lets strtol choose the radix from the prefix: "16" and "0x10" are both 16, while "010" is
// octal and gives 8. The bounds are inclusive, and *value is written only on success, so a
// caller's default survives a rejected text.
bool parse_number(const char* text, long lo, long hi, long* value) {
    if (!text || !*text) return false;
    // strtol sets errno on overflow but does not clear it on success, so a leftover value would
    // make a good number look bad.
    errno = 0;
    char* end = nullptr;
    long v = strtol(text, &end, 0);
    // *end must be the terminating NUL: "12x" stops at the x and is refused, and so is a text with
    // no digits, where end stays at its first character.
    if (errno || *end || v < lo || v > hi) return false;
    *value = v;
    return true;
}

// A value that comes back is always within lo and hi, because everything else ends the program.
// Callers rely on that when they cast the result to uint8_t or uint16_t.
long number_arg(const char* text, long lo, long hi, const char* what) {
    long v = 0;
    if (!parse_number(text, lo, hi, &v)) usage_error(what, text ? text : "(missing)");
    return v;
}

// The whole text is tried as a number first and as a list of names only after that. One unknown
// name rejects the list, and *flags changes only when the whole text is good.
bool parse_flags(const char* text, uint16_t* flags) {
    long v = 0;
    if (parse_number(text, 0, 0xFFFF, &v)) {
        *flags = static_cast<uint16_t>(v);
        return true;
    }
    struct Name {
        const char* name;
        uint16_t bit;
    };
    static const Name names[] = {{"anonymous", NF_ANONYMOUS}, {"interrupt", NF_INTERRUPT}, {"usermsg", NF_USER_MSG},
                                 {"nopaging", NF_NO_PAGING},  {"nodemsg", NF_NODE_MSG}};
    uint16_t f = 0;
    std::string list(text);
    size_t start = 0;
    // The test is <= so that an empty word after a last comma is still looked at: "nodemsg," has
    // start 8 and size 8, yields "" and is refused. An empty text fails in the same way.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string word = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        bool known = false;
        for (const Name& n : names)
            if (word == n.name) {
                f |= n.bit;
                known = true;
            }
        if (!known) return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    *flags = f;
    return true;
}

// The -1 also covers the terminating NUL, which is what stops the \x loop in unescape at the end
// of the string.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// C-style escapes, so attribute codes and line ends can be typed.
std::string unescape(const char* s) {
    std::string r;
    for (; *s; s++) {
        // A backslash that is the last character has nothing to escape and is kept as it is; this
        // test also keeps the ++s below from stepping onto the NUL.
        if (*s != '\\' || !s[1]) {
            r += *s;
            continue;
        }
        char c = *++s;
        switch (c) {
            case 'r': r += '\r'; break;
            case 'n': r += '\n'; break;
            case 'a': r += '\a'; break;
            case 't': r += '\t'; break;
            case 'x': {
                // The loop looks ahead at s[1] and leaves s on the last character used, since the
                // for loop moves on by one. At most two digits are taken: \x414 is the byte 0x41
                // followed by the character 4. With no digit the result is a plain x.
                int v = 0, digits = 0;
                while (digits < 2 && hex_digit(s[1]) >= 0) v = v * 16 + hex_digit(*++s), digits++;
                if (digits == 0) r += 'x';
                else r += static_cast<char>(v);
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    // Up to three octal digits count, the first being c: \101 is 64 + 0 + 1 = 65,
                    // the letter A. To put a digit right after Ctrl-A, write all three, as in
                    // \0014, because \14 is the single byte 12. The mask below keeps the low eight
                    // bits, so \777 (511) becomes 255.
                    int v = c - '0', digits = 1;
                    while (digits < 3 && s[1] >= '0' && s[1] <= '7') v = v * 8 + (*++s - '0'), digits++;
                    r += static_cast<char>(v & 0xFF);
                } else {
                    r += c;  // \\ and anything else: the character itself
                }
        }
    }
    return r;
}

// Holds the parsed command line. args[0] is the command and the rest are its arguments. Zero in
// nodes or from_node means the option was not given, which works because both options accept
// numbers from 1 only.
struct Options {
    std::string ctrl, data;
    long nodes = 0;
    NodeChange change;
    long from_node = 0;
    std::string from;
    std::vector<std::string> args;
};

// Every option handled here takes a value. Options apply in the order given, so a --ctrl after
// --bbs replaces just the control directory, while a --bbs after --ctrl overrides both.
void take_option(Options& o, const std::string& name, const char* value) {
    if (!value) usage_error("missing value for ", name.c_str());
    if (name == "--bbs") {
        o.ctrl = std::string(value) + "/ctrl";
        o.data = std::string(value) + "/data";
    } else if (name == "--ctrl") {
        o.ctrl = value;
    } else if (name == "--data") {
        o.data = value;
    } else if (name == "--nodes") {
        o.nodes = number_arg(value, 1, 255, "bad node count: ");
    } else if (name == "--activity") {
        // The set_ switch records that the option was present, so an explicit 0 differs from no
        // option; cmd_mark depends on this when it fills in a default activity.
        o.change.set_activity = true;
        o.change.activity = static_cast<uint8_t>(number_arg(value, 0, 255, "bad activity: "));
    } else if (name == "--detail") {
        o.change.set_detail = true;
        o.change.detail = static_cast<uint16_t>(number_arg(value, 0, 0xFFFF, "bad detail: "));
    } else if (name == "--rate") {
        o.change.set_rate = true;
        o.change.rate = static_cast<uint16_t>(number_arg(value, 0, 0xFFFF, "bad rate: "));
    } else if (name == "--errors") {
        o.change.set_errors = true;
        o.change.errors = static_cast<uint8_t>(number_arg(value, 0, 255, "bad error count: "));
    } else if (name == "--flags") {
        o.change.set_flags = true;
        if (!parse_flags(value, &o.change.flags)) usage_error("bad flags: ", value);
    } else if (name == "--from-node") {
        o.from_node = number_arg(value, 1, 255, "bad node number: ");
    } else if (name == "--from") {
        o.from = value;
    } else {
        usage_error("unknown option ", name.c_str());
    }
}

// Options may stand before, between or after the command and its arguments. An argument that
// begins with two dashes is taken as an option, so TEXT cannot start that way, though "-1" passes
// as an ordinary argument.
Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            // The size less one leaves out the NUL that ends the array.
            host_stdout_write(kHelp, sizeof kHelp - 1);
            host_exit(0);
        }
        if (a.rfind("--", 0) == 0) {
            // The word after an option is its value whatever it looks like, even if it starts with
            // dashes itself. The null for a missing one makes take_option exit, so the i++ below
            // never skips past a real argument.
            take_option(o, a, i + 1 < argc ? argv[i + 1] : nullptr);
            i++;
        } else {
            o.args.push_back(a);
        }
    }
    if (o.ctrl.empty() || o.data.empty()) usage_error("name the tree with --bbs, or --ctrl and --data");
    if (o.args.empty()) usage_error("no command");
    return o;
}

// The table is indexed by the status byte: cmd_mark's 0, 3 and 4 are idle, in use and quiet. Its
// order is therefore fixed. A status of 10 or more lies past the end and reads "unknown".
const char* status_name(uint8_t s) {
    static const char* const names[] = {"idle",       "logon",       "new user", "in use",       "quiet",
                                        "offline",    "networking",  "waiting for all nodes",
                                        "event",      "waiting for event"};
    return s < sizeof names / sizeof names[0] ? names[s] : "unknown";
}

void show_node(uint8_t n) {
    NodeRecord r{};
    if (!node_read(n, &r, false)) {
        plainf("node %3u: unreadable\n", n);
        return;
    }
    // Only the five named bits get a word; the line also prints the flags in hexadecimal, so any
    // other bit still shows.
    std::string letters;
    if (r.flags & NF_ANONYMOUS) letters += " anonymous";
    if (r.flags & NF_INTERRUPT) letters += " interrupt";
    if (r.flags & NF_USER_MSG) letters += " usermsg";
    if (r.flags & NF_NO_PAGING) letters += " nopaging";
    if (r.flags & NF_NODE_MSG) letters += " nodemsg";
    char who[40] = "";
    // The name is looked up only for a nonzero caller and when the name file exists. Otherwise who
    // stays empty and the line shows the number alone.
    if (r.caller_number && fexist((std::string(data_dir) + "USER/NAME.DAT").c_str()))
        format_bounded(who, sizeof who, " (%s)", username(r.caller_number));
    plainf("node %3u: status %u (%s) activity %u caller %u%s rate %u flags 0x%04x%s detail %u errors %u extra 0x%08lx\n",
        n, r.status, status_name(r.status), r.activity, r.caller_number, who, r.connect_rate, r.flags,
        letters.c_str(), r.detail, r.error_count, static_cast<unsigned long>(r.extra_detail));
}

int cmd_show(const Options& o) {
    if (o.args.size() == 1) {
        // The counter is an int because a uint8_t would wrap from 255 to 0 and never pass a
        // sys_nodes of 255.
        for (int i = 1; i <= sys_nodes; i++) show_node(static_cast<uint8_t>(i));
        return 0;
    }
    for (size_t i = 1; i < o.args.size(); i++) {
        long n = number_arg(o.args[i].c_str(), 1, 255, "bad node number: ");
        // Asking for a record past the end only reports it; unlike node_arg, show does not grow
        // the file.
        if (n > sys_nodes) plainf("node %3ld: no such record\n", n);
        else show_node(static_cast<uint8_t>(n));
    }
    return 0;
}

// index counts from the command, so 1 is the first argument. A node beyond the current file makes
// the file grow to that many records, which lets the changing commands name a node that has no
// record yet.
uint8_t node_arg(const Options& o, size_t index) {
    if (index >= o.args.size()) usage_error("missing node number");
    long n = number_arg(o.args[index].c_str(), 1, 255, "bad node number: ");
    if (n > sys_nodes && !bbs_grow_nodes(static_cast<int>(n))) {
        plainf("bbsnode: cannot grow the node file to %ld records\n", n);
        host_exit(1);
    }
    return static_cast<uint8_t>(n);
}

int change(uint8_t n, const NodeChange& c) {
    if (bbs_change_node(n, c)) return 0;
    plainf("bbsnode: node %u's record could not be locked and read\n", n);
    return 1;
}

// Works on a copy of the changes collected by take_option and adds the status and caller, so
// --rate, --detail, --errors and, for use and quiet, --flags take effect in the same record
// update.
int cmd_mark(const Options& o, uint8_t status) {
    uint8_t n = node_arg(o, 1);
    NodeChange c = o.change;
    c.set_status = true;
    c.status = status;
    // Idle sets flags, caller and activity to zero after the options were read, so --flags and
    // --activity have no effect on it. Rate, detail and errors are changed only if their options
    // were given.
    if (status == 0) {
        c.set_flags = true;
        c.flags = 0;
        c.set_caller = true;
        c.caller = 0;
        c.set_activity = true;
        c.activity = 0;
    } else {
        if (o.args.size() < 3) usage_error("missing user number");
        c.set_caller = true;
        c.caller = static_cast<uint16_t>(number_arg(o.args[2].c_str(), 1, 0xFFFF, "bad user number: "));
        // Without --activity the node goes to activity 0, so that what an earlier caller was doing
        // is not shown for the new one.
        if (!c.set_activity) {
            c.set_activity = true;
            c.activity = 0;
        }
    }
    return change(n, c);
}

int cmd_interrupt(const Options& o) {
    NodeChange c;
    // Names the one bit through raise and leaves set_flags alone; set_flags with flags is what use
    // and idle employ to give a whole new flag value.
    c.raise = NF_INTERRUPT;
    return change(node_arg(o, 1), c);
}

// Builds the bytes to leave. With --from-node the text is wrapped in a heading and attribute
// codes; without it the unescaped text goes out nearly as typed, and --from alone has no effect.
std::string message_text(const Options& o, const std::string& raw) {
    std::string text = unescape(raw.c_str());
    if (o.from_node) {
        char buf[512];
        // \0014 is Ctrl-A followed by the character 4: a C octal escape ends after three digits,
        // so a shorter \14 would be one different byte. The format ends in CR LF itself, which is
        // why this branch skips the line end check below.
        format_bounded(buf, sizeof buf, "\a\1_\1w\1hNode %2ld: \1g%s\1n\1g sent you a message:\r\n\1w\1h\0014%s\1n\r\n",
                       o.from_node, o.from.empty() ? "UNKNOWN USER" : o.from.c_str(), text.c_str());
        return buf;
    }
    // "hi" becomes "hi" with CR LF, while a text already ending in LF is left alone. An empty text
    // becomes a bare line end, and testing for it first keeps back() off an empty string.
    if (text.empty() || text.back() != '\n') text += "\r\n";
    return text;
}

int report_leave(int result, const char* what) {
    if (result == 1) plainf("bbsnode: could not open the %s message file\n", what);
    if (result == 2) plainf("bbsnode: could not write the %s message file\n", what);
    if (result == 3) plainf("bbsnode: the %s message is in its file, but a node could not be flagged\n", what);
    return result ? 1 : 0;
}

int cmd_nodemsg(const Options& o) {
    uint8_t n = node_arg(o, 1);
    // TEXT has to arrive as one argument, quoted in the shell; words after args[2] are not read.
    if (o.args.size() < 3) usage_error("missing message text");
    return report_leave(bbs_leave_node_msg(n, message_text(o, o.args[2]).c_str()), "node");
}

int cmd_usermsg(const Options& o) {
    if (o.args.size() < 3) usage_error("missing user number or message text");
    long user = number_arg(o.args[1].c_str(), 1, 0xFFFF, "bad user number: ");
    return report_leave(bbs_leave_user_msg(static_cast<unsigned>(user), message_text(o, o.args[2]).c_str()),
                        "user");
}

// One row of the command table. run receives the whole parsed command line, and what it returns
// becomes the exit status of the program.
struct Command {
    const char* name;
    int (*run)(const Options&);
    bool changes;  // creates node.dab when missing
};

int run_use(const Options& o) { return cmd_mark(o, 3); }
int run_quiet(const Options& o) { return cmd_mark(o, 4); }
int run_idle(const Options& o) { return cmd_mark(o, 0); }

// main looks commands up here by exact name. Only show has changes false, so that looking at a
// tree does not create a node file in it.
const Command kCommands[] = {
    {"show", cmd_show, false},          {"use", run_use, true},           {"quiet", run_quiet, true},
    {"idle", run_idle, true},           {"interrupt", cmd_interrupt, true}, {"nodemsg", cmd_nodemsg, true},
    {"usermsg", cmd_usermsg, true},
};

}  // namespace

// The order matters: host_exit_init comes before parse, which may already leave through host_exit,
// and the command name is checked before bbs_attach, so a mistyped command leaves the tree
// untouched. The command then runs between attach and detach.
int main(int argc, char** argv) {
    host_exit_init();
    Options o = parse(argc, argv);
    const Command* cmd = nullptr;
    for (const Command& c : kCommands)
        if (o.args[0] == c.name) cmd = &c;
    if (!cmd) usage_error("unknown command ", o.args[0].c_str());
    // A --nodes option asks for creation too, so even show can make a new node file when a size is
    // given.
    if (!bbs_attach(o.ctrl.c_str(), o.data.c_str(), cmd->changes || o.nodes)) {
        plainf("bbsnode: cannot open the node file in %s\n", o.ctrl.c_str());
        return 1;
    }
    // --nodes only ever enlarges: with 8 records present, --nodes 4 changes nothing.
    if (o.nodes && o.nodes > sys_nodes && !bbs_grow_nodes(static_cast<int>(o.nodes))) {
        plainf("bbsnode: cannot grow the node file to %ld records\n", o.nodes);
        return 1;
    }
    int rc = cmd->run(o);
    bbs_detach();
    return rc;
}
