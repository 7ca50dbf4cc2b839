// Start-up of the door interface: the BBS drop file read into the session
// data, the BBS directories made full paths, INTRSBBS.DAT, the node status
// file opened for the run and the user name file measured.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/bounded.h"
#include "mylibs/bbsio.h"

namespace {

constexpr size_t kLineMax = 80;       // drop-file characters per line
constexpr size_t kDirMax = 128;       // storage of every directory
constexpr size_t kFullPathMax = 49;   // longest full path taken over
using Line = char[kLineMax + 1];


[[noreturn]] void fail(int code) { host_exit(code); }

// Reads text lines of at most 80 characters: CR is ignored, Ctrl-Z ends
// the file, and the rest of a longer line is dropped so that the lines
// after it keep their places.
class LineReader {
public:
    bool open(const char* path) { return in_.open(path); }
    void close() { in_.close(); }
    // false when the file has ended before this line (the line is then "").
    bool next(Line& line) {
        size_t n = 0;
        bool present = false;
        while (!ended_) {
            int c = in_.get();
            if (c < 0 || c == 0x1A) {
                ended_ = true;
                break;
            }
            present = true;
            if (c == '\n') break;
            if (c == '\r') continue;
            if (n < kLineMax) line[n++] = static_cast<char>(c);
        }
        line[n] = '\0';
        return present;
    }

private:
    HostTextIn in_;
    bool ended_ = false;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A signed decimal number as the C library reads one: leading blanks,
// optional sign, digits up to the first other character.  Kept modulo
// 2^32; each field keeps its low bits.
uint32_t decimal(const char* s) {
    while (is_blank(*s)) s++;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') s++;
    uint32_t v = 0;
    for (; *s >= '0' && *s <= '9'; s++) v = v * 10u + static_cast<uint32_t>(*s - '0');
    return negative ? 0u - v : v;
}

// Trimmed; blanks in front are passed over too, so that a value standing
// between blanks (" 8000 ") is read whole rather than stopping at once.
const char* hex_text(Line& line) {
    truncsp(line);
    const char* p = line;
    while (*p == ' ' || *p == '\t') p++;
    return p;
}

uint32_t hexadecimal(Line& line) { return ahtoul(hex_text(line)); }

// The three closing steps of every directory rule.
void finish_dir(char* dir) {
    truncsp(dir);
    char full[512];
    if (host_fullpath(dir, full, sizeof full) == 0 && strlen(full) <= kFullPathMax)
        copy_bounded(dir, kDirMax, full);
    backslash(dir, kDirMax);
}

// `base` followed by the BBS folder `folder`: the existing folder of that
// name in any letter case, else its lower-case name (as this host's BBS
// names its folders).
void bbs_folder(char* dir, const char* base, const char* folder) {
    char probe[512], real[512];
    format_bounded(probe, sizeof probe, "%s%s" HOST_SEP_STR "x", base, folder);
    host_bbs_name(probe, real, sizeof real);
    size_t n = strlen(real);
    if (n == 0) {
        format_bounded(dir, kDirMax, "%s%s" HOST_SEP_STR, base, folder);
        return;
    }
    real[n - 1] = '\0';   // drop the probe name, keep the separator
    copy_bounded(dir, kDirMax, real);
}

enum class Kind : uint8_t {
    CutTrim,    // at most `width` characters, then trimmed
    TrimCut,    // trimmed, then at most `width` characters
    Cut,        // at most `width` characters
    Number,     // decimal
    Hex,        // trimmed, hexadecimal
    Terminal,   // Y: ANSI and colour, M: ANSI
    FirstChar,
    ModemYes,   // a mdm_misc bit from Y/N
    Ignore,
    XtrnCount,  // the size of the program table, then the table
    CtrlDir,
    DataDir,
    ExecDir,
    TextDir,
    TempDir,
    Mswtyp,     // decimal; unchanged once the file has ended
    NodeMisc,
};

struct LineRule {
    Kind kind;
    char* text = nullptr;
    size_t size = 0;
    size_t width = 0;
    void (*store)(uint32_t) = nullptr;
};

#define TEXT(kind, field, width) LineRule{Kind::kind, field, sizeof field, width, nullptr}
#define NUM(kind, expr) LineRule{Kind::kind, nullptr, 0, 0, [](uint32_t v) { expr; }}
#define ONLY(kind) LineRule{Kind::kind}

// Drop-file lines in their order; the program table follows XtrnCount.
const LineRule kLines[] = {
    TEXT(CutTrim, user_name, 25),                    // 1
    TEXT(CutTrim, sys_name, 40),
    TEXT(CutTrim, sys_op, 40),
    TEXT(CutTrim, sys_guru, 40),
    ONLY(CtrlDir),                                   // 5
    ONLY(DataDir),
    NUM(Number, sys_nodes = static_cast<uint8_t>(v)),
    NUM(Number, node_num = static_cast<uint8_t>(v)),
    NUM(Number, timeleft = static_cast<uint16_t>(v)),
    ONLY(Terminal),                                  // 10
    NUM(Number, user_rows = static_cast<int8_t>(static_cast<uint8_t>(v))),
    NUM(Number, user_cdt = v),
    NUM(Number, user_level = static_cast<int8_t>(static_cast<uint8_t>(v))),
    ONLY(Ignore),
    TEXT(TrimCut, user_birth, 8),                    // 15
    ONLY(FirstChar),
    NUM(Number, user_number = static_cast<uint16_t>(v)),
    TEXT(CutTrim, user_phone, 12),
    NUM(Number, com_port = static_cast<uint8_t>(v)),
    NUM(Number, com_irq = static_cast<uint16_t>(v)), // 20
    NUM(Hex, com_base = static_cast<uint16_t>(v)),
    NUM(Number, com_rate = v),
    NUM(ModemYes, mdm_misc = static_cast<uint8_t>(mdm_misc | (v ? 0x01 : 0))),
    NUM(ModemYes, mdm_misc = static_cast<uint8_t>(mdm_misc | (v ? 0x02 : 0))),
    TEXT(CutTrim, mdm_init, 63),                     // 25
    TEXT(CutTrim, mdm_spec, 63),
    TEXT(CutTrim, mdm_term, 63),
    TEXT(CutTrim, mdm_dial, 63),
    TEXT(CutTrim, mdm_offh, 63),
    TEXT(CutTrim, mdm_answ, 63),                     // 30
    NUM(Number, msr = v),
    ONLY(XtrnCount),                                 // 32, then 33..32+N
    TEXT(Cut, user_flags1, 26),                      // 33+N
    TEXT(Cut, user_flags2, 26),
    TEXT(Cut, user_exempt, 26),
    TEXT(Cut, user_rest, 26),
    NUM(Hex, user_expire = v),
    TEXT(CutTrim, user_address, 30),                 // 38+N: optional from here
    TEXT(CutTrim, user_location, 30),
    TEXT(CutTrim, user_zipcode, 10),                 // 40+N
    TEXT(Cut, user_flags3, 26),
    TEXT(Cut, user_flags4, 26),
    NUM(Mswtyp, mswtyp = static_cast<uint16_t>(v)),
    TEXT(TrimCut, user_realname, 25),
    NUM(Number, user_dce = v),                       // 45+N
    ONLY(ExecDir),
    ONLY(TextDir),
    ONLY(TempDir),
    TEXT(Cut, sys_id, 8),
    ONLY(NodeMisc),                                  // 50+N
};

#undef TEXT
#undef NUM
#undef ONLY

// The program table of the last start-up.  Kept here as well, so that a
// second start-up (tests) can give back the table it replaces.
char** owned_table = nullptr;
uint16_t owned_count = 0;

void free_owned_table() {
    for (uint16_t i = 0; i < owned_count; i++) std::free(owned_table[i]);
    std::free(owned_table);
    owned_table = nullptr;
    owned_count = 0;
}

void read_program_table(LineReader& in) {
    free_owned_table();
    xtrn = nullptr;
    if (total_xtrns == 0) return;
    size_t bytes = sizeof(char*) * total_xtrns;
    char** table = static_cast<char**>(std::calloc(total_xtrns, sizeof(char*)));
    if (!table) {
        plainf("Allocation error 1: %u\r\n", static_cast<unsigned>(bytes));
        fail(1);
    }
    owned_table = table;
    xtrn = table;
    for (uint16_t i = 0; i < total_xtrns; i++) {
        Line line;
        in.next(line);
        truncsp(line);
        size_t len = strlen(line);
        table[i] = static_cast<char*>(std::malloc(len + 1));
        if (!table[i]) {
            plainf("Allocation error 2 (%u): %u\r\n", static_cast<unsigned>(i), static_cast<unsigned>(len + 1));
            fail(1);
        }
        owned_count = static_cast<uint16_t>(i + 1);
        memcpy(table[i], line, len + 1);
    }
}

void apply_dir(Kind kind, bool present, Line& line) {
    char* dir = nullptr;
    switch (kind) {
    case Kind::CtrlDir:
        dir = ctrl_dir;
        line[50] = '\0';   // cut before anything else
        if (line[0] == '.')
            format_bounded(dir, kDirMax, "%s%s", node_dir, line);
        else
            copy_bounded(dir, kDirMax, line);
        break;
    case Kind::DataDir:
        dir = data_dir;
        if (line[0] == '.')
            format_bounded(dir, kDirMax, "%s%s", node_dir, line);
        else
            copy_prefix(dir, kDirMax, line, 40);
        break;
    case Kind::ExecDir:
    case Kind::TextDir: {
        dir = kind == Kind::ExecDir ? exec_dir : text_dir;
        char up[kDirMax + 4];
        format_bounded(up, sizeof up, "%s.." HOST_SEP_STR, ctrl_dir);
        if (!present)
            bbs_folder(dir, up, kind == Kind::ExecDir ? "EXEC" : "TEXT");
        else if (line[0] == '.')
            format_bounded(dir, kDirMax, "%s%s", node_dir, line);
        else
            copy_prefix(dir, kDirMax, line, 50);
        break;
    }
    case Kind::TempDir:
        dir = temp_dir;
        if (!present)
            bbs_folder(dir, node_dir, "TEMP");
        else if (host_is_sep(line[0]) || (line[0] && line[1] == ':'))
            copy_prefix(dir, kDirMax, line, 50);
        else
            format_bounded(dir, kDirMax, "%s%s", node_dir, line);
        break;
    default:
        return;
    }
    finish_dir(dir);
}

void apply_line(const LineRule& r, bool present, Line& line, LineReader& in) {
    switch (r.kind) {
    case Kind::CutTrim:
        copy_prefix(r.text, r.size, line, r.width);
        truncsp(r.text);
        break;
    case Kind::TrimCut:
        truncsp(line);
        copy_prefix(r.text, r.size, line, r.width);
        break;
    case Kind::Cut:
        copy_prefix(r.text, r.size, line, r.width);
        break;
    case Kind::Number:
        r.store(decimal(line));
        break;
    case Kind::Hex:
        r.store(hexadecimal(line));
        break;
    case Kind::Terminal:
        user_misc = 0;
        if (line[0] == 'Y') user_misc = UM_ANSI | UM_COLOR;
        else if (line[0] == 'M') user_misc = UM_ANSI;
        break;
    case Kind::FirstChar:
        user_sex = line[0];
        break;
    case Kind::ModemYes:
        r.store((line[0] == 'Y' || line[0] == 'y') ? 1 : 0);
        break;
    case Kind::Ignore:
        break;
    case Kind::XtrnCount:
        total_xtrns = static_cast<uint16_t>(decimal(line));
        read_program_table(in);
        break;
    case Kind::Mswtyp:
        if (present) r.store(decimal(line));
        break;
    case Kind::NodeMisc: {
        const char* text = hex_text(line);
        node_misc = text[0] ? (ahtoul(text) & 0xFFFFu) : 0xFFFF8000u;
        break;
    }
    default:
        apply_dir(r.kind, present, line);
        break;
    }
}

// false when the drop file cannot be opened (nothing is printed).
bool read_dropfile_lines() {
    char path[kDirMax + 16];
    format_bounded(path, sizeof path, "%sXTRN.DAT", node_dir);
    LineReader in;
    if (!in.open(path)) return false;
    mdm_misc = 0;
    for (const LineRule& r : kLines) {
        Line line;
        bool present = in.next(line);
        apply_line(r, present, line, in);
    }
    in.close();
    return true;
}

void read_dropfile() {
    if (read_dropfile_lines()) return;
    char path[kDirMax + 16];
    format_bounded(path, sizeof path, "%sXTRN.DAT", node_dir);
    plainf("Can't open %s\r\n", path);
    fail(1);
}

void read_intrsbbs() {
    char path[kDirMax + 16];
    format_bounded(path, sizeof path, "%sINTRSBBS.DAT", node_dir);
    // Left only by a BBS that sends a caller on to another; seldom there.
    if (!host_find_seldom(path, nullptr, 0)) return;
    LineReader in;
    if (!in.open(path)) {
        plainf("Can't open %s\n", path);
        fail(1);
    }
    Line line;
    in.next(line);
    msr = decimal(line);
    in.close();
    host_remove(path);
}

void open_node_file() {
    char path[kDirMax + 16];
    format_bounded(path, sizeof path, "%s%s", ctrl_dir, "NODE.DAB");
    nodefile = host_open(path, HOST_RDWR, HOST_DENY_NONE);
    if (nodefile < 0) {
        nodefile = -1;
        bprintf("\r\n\aError opening %s\r\n", path);
        fail(1);
    }
}

// false when the user name file cannot be opened (nothing is printed).
bool measure_name_file_quietly() {
    char path[kDirMax + 16];
    format_bounded(path, sizeof path, "%sUSER" HOST_SEP_STR "NAME.DAT", data_dir);
    int h = nopen(path, HOST_RDONLY);
    if (h < 0) return false;
    unsigned char first[30] = {0};
    size_t got = 0;
    while (got < 26) {
        long n = host_read(h, first + got, 26 - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    host_close(h);
    name_len = first[25] == '\r' ? 25 : 30;
    return true;
}

void measure_name_file() {
    if (measure_name_file_quietly()) return;
    char path[kDirMax + 16];
    format_bounded(path, sizeof path, "%sUSER" HOST_SEP_STR "NAME.DAT", data_dir);
    plainf("\r\n\aError opening %s\r\n", path);
    fail(1);
}

}  // namespace

void initdata() {
    // Break handler, and the caller's channel put into raw mode.
    host_terminal_start();
    con_fp = 2;

    {
        // The BBS's directories named in the drop file share their parents.
        HostPathMemo folders;
        read_dropfile();
    }
    read_intrsbbs();
    starttime = static_cast<int32_t>(host_time());

    wordwrap[0] = '\0';
    attr(7);
    mnehigh = 15;
    mnelow = 2;
    sec_warn = 180;
    sec_timeout = 300;
    lncntr = 0;
    tos = 0;
    lastnodemsg = 0;
    aborted = 0;
    sysop_level = 90;

    open_node_file();
    measure_name_file();
}

bool bbsio_read_dropfile() { return read_dropfile_lines(); }

bool bbsio_measure_name_file() { return measure_name_file_quietly(); }
