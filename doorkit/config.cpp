// The door kit's configuration reader and the value readers of its keywords.
//
// option_config opens the configuration file (at its path, else under its
// bare name in the current directory), cuts it into keyword lines, acts on
// the kit's own keywords, hands every keyword line to the program's handler
// and, after the kit's real initialisation, applies the settings that must
// wait for it (today's paging window, inactivity time-out, sysop and system
// names, page duration, and last the change into the door's directory).
#include <cstring>

#include "common/bounded.h"
#include "doorkit/kit.h"
#include "host/host.h"

namespace {

constexpr size_t kPiece = 256;       // a longer line is read in pieces
constexpr size_t kKeywordLen = 32;   // characters of a keyword that count
constexpr size_t kColourWordLen = 39;
constexpr int kCtrlZ = 0x1A;         // ends a text file

// Settings that take effect only after the kit's real initialisation.
struct HeldBack {
    int weekday = -1;  // today by the local clock, 0 = Sunday
    bool paging = false;
    unsigned page_start = 0, page_end = 0;
    int inactivity = 0;  // 0 leaves the kit's default
    bool sysop = false, system = false, page_len_set = false, door_dir = false;
    char sysop_name[40] = {0};
    char system_name[40] = {0};
    uint8_t page_len = 0;
    char door_path[sizeof kit_control.kit_door_dir] = {0};
};

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Both sides compared in upper case.
bool same_word(const char* a, const char* b) {
    while (*a && *b && upper(*a) == upper(*b)) a++, b++;
    // The loop also stops when one word runs out, so both must have ended here: "Node" does not
    // match "NodeX".
    return *a == '\0' && *b == '\0';
}

// The value 0 to 15 of a digit in either letter case; the -1 for other characters is what ends the
// number in get_config_hex().
int hex_digit(char c) {
    if (is_digit(c)) return c - '0';
    char u = upper(c);
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// "%w" yields one digit, "0" for Sunday. If the date cannot be formatted the result is -1, which
// equals no Day in set_paging(), so the paging lines of all seven days are passed over.
int today() {
    char day[8];
    if (host_strftime(day, sizeof day, "%w", host_time()) != 1) return -1;
    return day[0] - '0';
}

// ---------------------------------------------------------------- keywords

using Apply = void (*)(const char* value, HeldBack& held);
struct KitKeyword {
    const char* name;
    Apply apply;
};

template <uint8_t KitControl::*Field>
void set_colour(const char* v, HeldBack&) { kit_control.*Field = kit_colour_config(v); }

template <bool KitControl::*Field>
void set_flag(const char*, HeldBack&) { kit_control.*Field = true; }

template <uint8_t KitControl::*Field>
void set_byte(const char* v, HeldBack&) { kit_control.*Field = static_cast<uint8_t>(get_config_unsigned(v)); }

template <unsigned KitControl::*Field>
void set_number(const char* v, HeldBack&) { kit_control.*Field = get_config_unsigned(v); }

// Only the line of the current weekday counts.
template <int Day>
void set_paging(const char* v, HeldBack& held) {
    if (held.weekday != Day) return;
    const char* p = v;
    // Each call moves p past the time it read, so the second starts where the first stopped.
    // "18:00 22:30" gives 18 * 60 = 1080 and 22 * 60 + 30 = 1350, in minutes since midnight.
    held.page_start = get_next_time(&p);
    held.page_end = get_next_time(&p);
    held.paging = true;
}

void set_node(const char* v, HeldBack&) {
    const char* task = host_getenv("TASK");
    kit_control.kit_node = get_config_unsigned(task ? task : v);
}

void set_door_dir(const char* v, HeldBack& held) {
    size_t len = strlen(v);
    // A path that does not fit is not cut: changing into a different,
    // shorter path would be worse than staying put.
    if (len == 0 || len >= sizeof held.door_path) return;
    copy_field(held.door_path, v);
    bool drive_root = len == 3 && v[1] == ':';
    // One separator at the end is dropped, but not where it is the whole meaning of the path: "/"
    // is kept by the length test, and "C:\" by drive_root, because "C:" alone means the current
    // directory of that drive.
    if (len > 1 && !drive_root && host_is_sep(held.door_path[len - 1])) held.door_path[len - 1] = '\0';
    held.door_dir = true;
}

void set_max_time(const char* v, HeldBack&) {
    unsigned minutes = get_config_unsigned(v);
    if (minutes >= 1 && minutes <= 1440) kit_control.kit_maxtime = minutes;
}

void set_inactivity(const char* v, HeldBack& held) {
    // The 16-bit value is read as signed: 40000 turns into -25536 and is held as 0, which
    // apply_held_back() takes as no setting at all.
    int16_t seconds = static_cast<int16_t>(get_config_unsigned(v));
    held.inactivity = seconds < 0 ? 0 : seconds;
}

void set_custom_file(const char* v, HeldBack&) {
    if (!kit_control.kit_force_local) copy_field(kit_control.kit_custom_file, v);
}

const char* const kCustomLineNames[KIT_CL_COUNT] = {
    "Ignore",      "ComPort",       "FossilPort",     "ModemBPS",      "LocalMode",
    "UserName",    "UserFirstName", "UserLastName",   "Alias",         "HoursLeft",
    "MinutesLeft", "SecondsLeft",   "ANSI",           "AVATAR",        "PagePausing",
    "ScreenLength", "ScreenClearing", "Security",     "City",          "Node",
    "SysopName",   "SysopFirstName", "SysopLastName", "SystemName",    "RIP",
};

// An unknown type keeps its line's place as a line to ignore.
void set_custom_line(const char* v, HeldBack&) {
    uint8_t type = KIT_CL_IGNORE;
    for (int i = 0; i < KIT_CL_COUNT; i++)
        if (same_word(v, kCustomLineNames[i])) type = static_cast<uint8_t>(i);
    if (kit_control.kit_custom_line_count < sizeof kit_control.kit_custom_line)
        kit_control.kit_custom_line[kit_control.kit_custom_line_count++] = type;
}

const KitKeyword kKeywords[] = {
    {"Node", set_node},
    {"BBSDir", [](const char* v, HeldBack&) { copy_field(kit_control.info_path, v); }},
    {"DoorDir", set_door_dir},
    {"LogFileName", [](const char* v, HeldBack&) { copy_field(kit_control.kit_logfile_name, v); }},
    {"DisableLogging", set_flag<&KitControl::kit_nolog>},
    {"SundayPagingHours", set_paging<0>},
    {"MondayPagingHours", set_paging<1>},
    {"TuesdayPagingHours", set_paging<2>},
    {"WednesdayPagingHours", set_paging<3>},
    {"ThursdayPagingHours", set_paging<4>},
    {"FridayPagingHours", set_paging<5>},
    {"SaturdayPagingHours", set_paging<6>},
    {"MaximumDoorTime", set_max_time},
    {"SysopName", [](const char* v, HeldBack& h) { copy_field(h.sysop_name, v); h.sysop = true; }},
    {"SystemName", [](const char* v, HeldBack& h) { copy_field(h.system_name, v); h.system = true; }},
    {"SwappingDisable", set_flag<&KitControl::kit_noswap>},
    {"SwappingDir", [](const char* v, HeldBack&) { copy_field(kit_control.kit_swapping_path, v); }},
    {"SwappingNoEMS", set_flag<&KitControl::kit_swapping_noems>},
    {"LockedBPS", [](const char* v, HeldBack&) { kit_control.kit_locked_bps = get_config_ulong(v); }},
    {"SerialPort", set_byte<&KitControl::kit_serial_port>},
    {"CustomFileName", set_custom_file},
    {"CustomFileLine", set_custom_line},
    {"InactivityTimeout", set_inactivity},
    {"PageDuration",
     [](const char* v, HeldBack& h) { h.page_len = static_cast<uint8_t>(get_config_unsigned(v)); h.page_len_set = true; }},
    {"ChatUserColour", set_colour<&KitControl::kit_chat_user_colour>},
    {"ChatSysopColour", set_colour<&KitControl::kit_chat_sysop_colour>},
    {"FileListTitleColour", set_colour<&KitControl::kit_list_title_col>},
    {"FileListNameColour", set_colour<&KitControl::kit_list_name_col>},
    {"FileListSizeColour", set_colour<&KitControl::kit_list_size_col>},
    {"FileListDescriptionColour", set_colour<&KitControl::kit_list_comment_col>},
    {"FileListOfflineColour", set_colour<&KitControl::kit_list_offline_col>},
    {"Personality", [](const char* v, HeldBack&) { copy_field(kit_control.kit_personality, v); }},
    {"NoFossil", set_flag<&KitControl::kit_no_fossil>},
    {"PortAddress", [](const char* v, HeldBack&) { kit_control.kit_port_address = get_config_hex(v); }},
    {"PortIRQ", set_byte<&KitControl::kit_irq>},
    {"ReceiveBuffer", set_number<&KitControl::kit_receive_buffer>},
    {"TransmitBuffer", set_number<&KitControl::kit_transmit_buffer>},
    {"PagePromptColour", set_colour<&KitControl::kit_page_prompt_colour>},
    {"LocalMode", set_flag<&KitControl::kit_force_local>},
    {"PopupMenuTitleColour", set_colour<&KitControl::kit_menu_title_col>},
    {"PopupMenuBorderColour", set_colour<&KitControl::kit_menu_border_col>},
    {"PopupMenuTextColour", set_colour<&KitControl::kit_menu_text_col>},
    {"PopupMenuKeyColour", set_colour<&KitControl::kit_menu_key_col>},
    {"PopupMenuHighlightColour", set_colour<&KitControl::kit_menu_highlight_col>},
    {"PopupMenuHighKeyColour", set_colour<&KitControl::kit_menu_highkey_col>},
    {"NoFIFO", set_flag<&KitControl::kit_nofifo>},
    {"FIFOTriggerSize", set_byte<&KitControl::kit_fifo_trigger>},
};
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 47, "the kit knows 47 keywords");

// ---------------------------------------------------------------- lines

// One line (or piece of a long line): content up to CR, LF or ';', then
// the keyword (32 characters, upper case) and the trimmed value.
void handle_line(char* line, HeldBack& held) {
    line[strcspn(line, "\r\n;")] = '\0';
    char* p = line;
    while (is_blank(*p)) p++;
    if (*p == '\0') return;

    char keyword[kKeywordLen + 1];
    size_t n = 0;
    for (; *p && !is_blank(*p); p++)
        if (n < kKeywordLen) keyword[n++] = upper(*p);
    keyword[n] = '\0';

    while (is_blank(*p)) p++;
    char* value = p;
    size_t len = strlen(value);
    while (len > 0 && is_blank(value[len - 1])) value[--len] = '\0';

    for (const KitKeyword& k : kKeywords)
        if (same_word(keyword, k.name)) {
            k.apply(value, held);
            break;
        }
    if (kit_control.kit_config_function) kit_control.kit_config_function(keyword, value);
}

void read_lines(HostTextIn& in, HeldBack& held) {
    char piece[kPiece + 1];
    size_t n = 0;
    for (;;) {
        int c = in.get();
        if (c < 0 || c == kCtrlZ) break;
        if (c == '\n') {
            piece[n] = '\0';
            handle_line(piece, held);
            n = 0;
            continue;
        }
        piece[n++] = static_cast<char>(c);
        // piece has one byte more than kPiece for the NUL. Each piece is parsed as a line of its
        // own, so a line of 300 characters is handled as 256 and then 44, the second starting with
        // a new keyword. After a line of exactly 256 the LF hands over an empty piece, which
        // handle_line() ignores.
        if (n == kPiece) {
            piece[n] = '\0';
            handle_line(piece, held);
            n = 0;
        }
    }
    // The last line counts even when the file, or a Ctrl-Z, ends it without an LF.
    if (n > 0) {
        piece[n] = '\0';
        handle_line(piece, held);
    }
}

}  // namespace

bool kit_config_file_whole(const char* path) { return host_whole_lines(path, 1024L * 1024) >= 1; }

namespace {

// The path as given; failing that, its bare name in the current directory.
bool open_config(HostTextIn& in) {
    const char* path = kit_control.kit_config_filename;
    if (path == nullptr || path[0] == '\0') return false;
    if (in.open_replaced(path, kit_config_file_whole)) return true;
    const char* slash = host_last_sep(path);
    const char* colon = strrchr(path, ':');
    const char* cut = slash > colon ? slash : colon;
    return cut != nullptr && cut[1] != '\0' && in.open(cut + 1);
}

void change_door_dir(const HeldBack& held) {
    copy_field(kit_control.kit_door_dir, held.door_path);
    if (!kit_state.restore_dir) {
        if (host_getcwd(kit_state.saved_dir, sizeof kit_state.saved_dir) != 0) return;
    }
    if (host_chdir(held.door_path) == 0) kit_state.restore_dir = true;
}

void apply_held_back(const HeldBack& held) {
    if (held.paging) {
        kit_control.kit_pagestartmin = held.page_start;
        kit_control.kit_pageendmin = held.page_end;
    }
    if (held.inactivity != 0) kit_control.kit_inactivity = static_cast<unsigned>(held.inactivity);
    if (held.sysop) copy_field(kit_control.sysop_name, held.sysop_name);
    if (held.system) copy_field(kit_control.system_name, held.system_name);
    if (held.page_len_set) kit_control.kit_page_len = held.page_len;
    if (held.door_dir) change_door_dir(held);
}

}  // namespace

void option_config() {
    HeldBack held;
    held.weekday = today();

    kit_state.reader_guard = true;
    {
        HostTextIn in;
        if (open_config(in))
            read_lines(in, held);
        else
            kit_control.kit_error = 4;
    }
    kit_state.reader_guard = false;

    kit_state.from_reader = true;
    kit_init();
    kit_state.from_reader = false;

    apply_held_back(held);
}

// ---------------------------------------------------------------- value readers

uint16_t get_config_unsigned(const char* text) {
    while (*text && !is_digit(*text)) text++;
    // Text without a digit gives 0, and a sign is skipped like other leading text, so "-5" gives
    // 5. The number wraps at 65536: "70000" gives 4464.
    uint16_t n = 0;
    for (; is_digit(*text); text++) n = static_cast<uint16_t>(n * 10u + static_cast<unsigned>(*text - '0'));
    return n;
}

uint32_t get_config_ulong(const char* text) {
    while (*text && !is_digit(*text)) text++;
    // The same scan in 32 bits, for values such as 115200 that do not fit in 16; it wraps at 2 to
    // the 32nd.
    uint32_t n = 0;
    for (; is_digit(*text); text++) n = n * 10u + static_cast<uint32_t>(*text - '0');
    return n;
}

uint16_t get_config_hex(const char* text) {
    while (*text && !is_digit(*text)) text++;
    // The number starts at the first decimal digit and ends at the first character that is no hex
    // digit. "3F8" runs 3, then 3 * 16 + 15 = 63, then 63 * 16 + 8 = 1016.
    uint16_t n = 0;
    for (int d; (d = hex_digit(*text)) >= 0; text++) n = static_cast<uint16_t>(n * 16u + static_cast<unsigned>(d));
    return n;
}

unsigned get_next_time(const char** text) {
    const char* p = *text;
    while (is_blank(*p)) p++;
    // Hours, minutes and seconds. The seconds do not count in the result, but reading them keeps
    // them from being taken as the next time. Parts not given stay 0, so "9" is 540; the ranges
    // are not checked.
    unsigned part[3] = {0, 0, 0};
    for (unsigned& number : part) {
        if (!is_digit(*p)) break;
        for (; is_digit(*p); p++) number = number * 10u + static_cast<unsigned>(*p - '0');
        // strchr() also finds the terminating NUL, so without the first test p would step past the
        // end of the text. A blank is not stepped over here, which is what ends one time before
        // the next.
        if (*p != '\0' && strchr(":.,;", *p)) p++;
    }
    *text = p;
    return part[0] * 60u + part[1];
}

int is_true(const char* text) {
    while (is_blank(*text)) text++;
    // The first character after the blanks decides alone: "Yes", "true" and "1" give 1; "no", "0"
    // and an empty text give 0.
    return (*text != '\0' && strchr("1TtYyGg", *text)) ? 1 : 0;
}

uint8_t kit_colour_config(const char* text) {
    struct Word {
        const char* name;
        int colour;  // -1 bright, -2 flashing
    };
    static const Word kWords[] = {
        {"BLACK", 0}, {"BLUE", 1},   {"GREEN", 2}, {"CYAN", 3},    {"RED", 4},     {"MAGENTA", 5},
        {"YELLOW", 6}, {"WHITE", 7}, {"BROWN", 6}, {"GREY", 7},    {"BRIGHT", -1}, {"FLASHING", -2},
    };
    unsigned attr = 7;
    int colours = 0;
    const char* p = text;
    for (;;) {
        while (is_blank(*p)) p++;
        if (*p == '\0') break;
        char word[kColourWordLen + 1];
        size_t n = 0;
        for (; *p && !is_blank(*p); p++)
            if (n < kColourWordLen) word[n++] = upper(*p);
        word[n] = '\0';
        for (const Word& w : kWords) {
            if (strcmp(word, w.name) != 0) continue;
            if (w.colour == -1)
                attr |= 0x08;
            else if (w.colour == -2)
                attr |= 0x80;
            else if (colours++ == 0)
                attr = (attr & ~0x07u) | static_cast<unsigned>(w.colour);
            else
                attr = (attr & ~0x70u) | (static_cast<unsigned>(w.colour) << 4);
            break;
        }
    }
    return static_cast<uint8_t>(attr);
}
