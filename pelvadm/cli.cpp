// The command line: the subcommand, its options, --help and --version.
#include <cstring>

#include "common/bounded.h"
#include "host/host.h"
#include "pelvadm/adm.h"
#include "pelvane/version.h"

// Turns the command line into one call. pelvadm_main answers help and version requests itself,
// finds the subcommand's row in kCommands, has parse sort the remaining words into an AdmArgs,
// checks how many plain words there are and returns what the row's function returns. Parsing only
// records --dir and does not enter it, so a command can still resolve file names against the
// starting directory, as export does.
int pelvadm_main(int argc, char** argv);

namespace {

// Both bounds are inclusive and count plain words only, not options or their values: "import 5
// a.csv --format csv" has two.
struct Command {
    const char* name;
    int (*run)(const AdmArgs&);
    size_t least, most;   // words after the subcommand
    const char* usage;
};

const Command kCommands[] = {
    {"check", adm_check, 0, 1, "check [NODE_DIR]          the set-up as the door on that node meets it"},
    {"books", adm_books, 0, 1, "books [DOOR_DIR]          one line per book"},
    {"show", adm_show, 1, 1, "show N                    the entries of user N's book"},
    {"export", adm_export, 1, 1, "export N [--format F] [-o FILE]"},
    {"import", adm_import, 2, 2, "import N FILE [--format F] [--replace] [--owner NAME]"},
    {"verify", adm_verify, 0, 1000, "verify [N...]             damage the door would trip over"},
    {"repair", adm_repair, 1, 1, "repair N                  rewrite a damaged book whole"},
};

void usage(FILE* to) {
    std::fprintf(to, "usage: pelvadm COMMAND [ARGUMENTS] [--dir DOOR_DIR]\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(to, "  pelvadm %s\n", c.usage);
    std::fprintf(to,
                 "\nformats (export, import): vcard (the default), csv, ldif, mutt, abook\n"
                 "--dir DIR: the door directory (books, ADDRESS.DAT, PELVANE.LCK); the current one\n"
                 "           when not given\n"
                 "\nexit codes: 0 done, nothing wrong; 1 wrong command line; 2 a problem found\n"
                 "(check, verify) or entries left out (import); 3 a book or file cannot be\n"
                 "read or written; 4 a door holds the book now, nothing written\n");
}

// The value of an option, either "--dir=X" or "--dir X".
bool option(const char* word, const char* name, int& i, int argc, char** argv, const char*& value) {
    size_t n = strlen(name);
    if (strncmp(word, name, n) != 0) return false;
    if (word[n] == '=') {
        value = word + n + 1;
        return true;
    }
    // The name must match as a whole, so "--directory" is not taken for "--dir", nor "-oFILE" for
    // "-o".
    if (word[n] != '\0') return false;
    if (i + 1 >= argc) {
        // True with a null value means the option was recognised but nothing follows it; parse
        // reports that.
        value = nullptr;
        return true;
    }
    // Moves the caller's index, so the value is not parsed again as a word. Whatever comes next is
    // taken, even if it starts with '-'.
    value = argv[++i];
    return true;
}

// 0 when parsed; otherwise the exit code.
int parse(int argc, char** argv, AdmArgs& a) {
    // Words 0 and 1 are the program and the subcommand.
    for (int i = 2; i < argc; i++) {
        const char* w = argv[i];
        const char* v = nullptr;
        const char** into = nullptr;
        if (option(w, "--dir", i, argc, argv, v)) into = &a.dir;
        else if (option(w, "--format", i, argc, argv, v)) into = &a.format;
        else if (option(w, "-o", i, argc, argv, v) || option(w, "--output", i, argc, argv, v)) into = &a.output;
        else if (option(w, "--owner", i, argc, argv, v)) into = &a.owner;
        // A repeated option overwrites the earlier value, so the last one counts.
        if (into) {
            if (!v) {
                adm_error("%s needs a value", w);
                return ADM_USAGE;
            }
            *into = v;
        } else if (strcmp(w, "--replace") == 0) {
            a.replace = true;
        } else if (w[0] == '-' && w[1] != '\0') {
            adm_error("unknown option %s (pelvadm --help)", w);
            return ADM_USAGE;
        } else {
            a.words.push_back(w);
        }
    }
    return 0;
}

}  // namespace

// Accepts digits only, giving 1 to BOOK_MAX_USER; "007" gives 7, while "0", "" and "+7" fail. The
// limit is tested after each digit, so a long row of digits stops before it can overflow. On
// failure user may hold a partial number: "12x" leaves 12.
bool adm_user_number(const char* word, long& user) {
    user = 0;
    if (!word[0]) return false;
    for (const char* p = word; *p; p++) {
        if (*p < '0' || *p > '9') return false;
        user = user * 10 + (*p - '0');
        if (user > BOOK_MAX_USER) return false;
    }
    return user >= 1;
}

bool adm_user_arg(const char* word, long& user) {
    if (adm_user_number(word, user)) return true;
    adm_error("%s: not a user number (1 to %ld)", word, BOOK_MAX_USER);
    return false;
}

// Without --dir this succeeds and stays put. After a change, relative paths resolve from the new
// directory, so resolve any path the user typed beforehand.
bool adm_enter_door_dir(const AdmArgs& args) {
    if (!args.dir) return true;
    if (host_chdir(args.dir) != 0) {
        adm_error("%s: no such directory", args.dir);
        return false;
    }
    return true;
}

int pelvadm_main(int argc, char** argv) {
    // A missing command is an error and prints to stderr; help that was asked for goes to stdout
    // with ADM_OK.
    if (argc < 2) {
        usage(stderr);
        return ADM_USAGE;
    }
    const char* cmd = argv[1];
    if (strcmp(cmd, "--help") == 0 || strcmp(cmd, "-h") == 0 || strcmp(cmd, "help") == 0) {
        usage(stdout);
        return ADM_OK;
    }
    if (strcmp(cmd, "--version") == 0) {
        std::printf("pelvadm %s\n", PELV_VERSION);
        return ADM_OK;
    }
    for (const Command& c : kCommands) {
        if (strcmp(cmd, c.name) != 0) continue;
        // Searched before parse runs, so --help wins even beside unknown options or a wrong word
        // count.
        for (int i = 2; i < argc; i++)
            if (strcmp(argv[i], "--help") == 0) {
                std::printf("usage: pelvadm %s\n", c.usage);
                return ADM_OK;
            }
        AdmArgs a;
        if (int code = parse(argc, argv, a)) return code;
        if (a.words.size() < c.least || a.words.size() > c.most) {
            adm_error("usage: pelvadm %s", c.usage);
            return ADM_USAGE;
        }
        return c.run(a);
    }
    adm_error("unknown command %s (pelvadm --help)", cmd);
    return ADM_USAGE;
}
