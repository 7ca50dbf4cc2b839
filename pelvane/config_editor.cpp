// The system operator's configuration editor (pelvane CONFIG): reads the
// configuration file by line position, shows the settings in a menu on the
// kit's local console with a sub-menu for the colours, and on leaving
// rewrites the whole file in its own line order when the operator says so.
#include <cstring>
#include <initializer_list>

#include "common/bounded.h"
#include "doorkit/kit.h"
#include "host/host.h"
#include "pelvane/pelvane.h"

namespace {

// Counts non-blank lines: sixteen keyword-and-value lines, then the real-names line, then the
// logging line. A save writes just these, so anything past the eighteenth in an existing file is
// not carried over.
constexpr int kLines = 18;          // lines the editor reads and writes
constexpr size_t kLineMax = 256;    // longer file lines are cut there
constexpr int kCtrlZ = 0x1A;

// Use Logging: 'N' writes line 18 live, turning the kit's log off.
char use_logging = 'Y';

void editor_defaults() {
    pelvane_settings_defaults();  // the colours are the door's
    copy_field(kit_control.sysop_name, "No Name");
    copy_field(kit_control.system_name, "Unknown Board");
    copy_field(internet, "None");
    copy_field(timezones, "TZ=CST6EDT");
    copy_field(int_add, "NONE");
    copy_field(fido_add, "NONE");
    copy_field(qwk_add, "NONE");
    use_logging = 'Y';
    realnames = 'N';
}

bool blank(int c) { return c == ' ' || c == '\t'; }

// ---------------------------------------------------------------- reading

// Next line without its leading blanks and CR bytes, cut to kLineMax (the
// rest of a longer line is dropped).  *empty tells a blank line.  False at
// the end of the file.
bool next_line(HostTextIn& in, char (&line)[kLineMax + 1], bool* empty) {
    size_t n = 0;
    bool any = false, started = false;
    for (;;) {
        int c = in.get();
        if (c < 0 || c == kCtrlZ) {
            // A last line with no newline still counts: any is true once a byte was read, so its
            // text is returned now, and false is kept for an end met before any byte.
            line[n] = '\0';
            *empty = !started;
            return any;
        }
        any = true;
        if (c == '\n') break;
        if (c == '\r') continue;
        if (!started && blank(c)) continue;
        started = true;
        // Bytes past the limit are still consumed up to the newline, so the tail of a long line is
        // not taken for the next setting.
        if (n < kLineMax) line[n++] = static_cast<char>(c);
    }
    line[n] = '\0';
    *empty = !started;
    return true;
}

void store_line(int index, const char* line) {
    if (index < kTextSettingCount) {
        const char* p = line;
        while (*p && !blank(*p)) p++;
        while (blank(*p)) p++;
        copy_bounded(kTextSettings[index].field, kTextSettings[index].size, p);
    } else if (index == kTextSettingCount) {
        realnames = book_compare(line, "REALNAMES TRUE") == 0 ? 'Y' : 'N';
    } else {
        use_logging = book_compare(line, "DisableLogging") == 0 ? 'N' : 'Y';
    }
}

void read_file() {
    HostTextIn in;
    if (!in.open_replaced(configfile, kit_config_file_whole)) return;
    char line[kLineMax + 1];
    bool empty = false;
    for (int index = 0; index < kLines && next_line(in, line, &empty);)
        if (!empty) store_line(index++, line);
}

// ---------------------------------------------------------------- writing

void save_failed() {
    kit_clr_scr();
    kit_printf("`bright red`The configuration file could not be written:\n\r`bright white`  ");
    kit_disp_str(configfile);
    kit_printf("\n\r\n\r`bright red`Nothing was saved; the file on disk is as it was before.\n\r");
    kit_printf("`bright white`Press any key to leave the configuration program. ");
    kit_get_key();
}

void save_file() {
    HostTextOut out;
    if (!out.open(configfile)) {
        save_failed();
        return;
    }
    char line[kLineMax];
    for (const TextSetting& setting : kTextSettings) {
        format_bounded(line, sizeof line, "%s %s\n", setting.key, setting.field);
        out.put(line);
    }
    out.put(realnames == 'Y' ? "RealNames TRUE\n" : "RealNames FALSE\n");
    out.put(use_logging == 'N' ? "DisableLogging\n" : ";DisableLogging\n");
    if (!out.commit()) save_failed();
}

// ---------------------------------------------------------------- screens

bool has_ansi() { return kit_control.user_ansi || kit_control.user_avatar; }

void show_rule() {
    kit_printf("`dark red`");
    kit_repeat(has_ansi() ? '\xC4' : '-', 79);
    kit_printf("\n\r`dark cyan`");
}

// After every accepted key: the prompt stands inside a box where the
// terminal can place the cursor, else on a line of its own.
void box_or_newline() {
    if (has_ansi() || kit_control.user_rip) {
        kit_draw_box(5, 12, 75, 16);
        kit_set_cursor(14, 7);
    } else {
        kit_printf("\n\r");
    }
}

struct TextItem {
    char key;
    const char* label;
    const TextSetting* setting;   // the line of the file it edits
    // The most characters typed, without the NUL, so it must stay below the field's size: 14 for
    // the 15 bytes of timezones, 49 for the 50 of int_add.
    int max;
    const char* prompt;
};

const TextItem kTextItems[] = {
    {'A', "SysOp Name", &kTextSettings[0], 39, "`bright cyan`Enter the SysOp Name: `bright white`"},
    {'B', "BBS Name", &kTextSettings[1], 39, "`bright cyan`Enter the BBS Name: `bright white`"},
    {'D', "Internet Mail Option", &kTextSettings[2], 24,
     "`bright cyan`Enter full GUUCP address, SUUCP, or NONE : `bright white`"},
    {'E', "TimeZone Variable ", &kTextSettings[3], 14,
     "`bright cyan`Enter the timezone variable (e.g. TZ=CST6EDT): `bright white`"},
    {'G', "Internet Address", &kTextSettings[13], 49,
     "`bright cyan`Enter your internet address or NONE (e.g. noname.com): `bright white`"},
    {'H', "Fidonet Address", &kTextSettings[14], 24,
     "`bright cyan`Enter your fidonet address or NONE (e.g. 1:100/0): `bright white`"},
    {'I', "QWK Address", &kTextSettings[15], 24,
     "`bright cyan`Enter your QWK address or NONE (e.g. TALLBURN): `bright white`"},
};

// Null means the key is no text setting; main_menu relies on that to go on to the toggles, the
// colours and quitting.
const TextItem* text_item(char key) {
    for (const TextItem& item : kTextItems)
        if (item.key == key) return &item;
    return nullptr;
}

void show_item(char key, const char* label, const char* value) {
    kit_printf("`dark cyan`  [`bright cyan`%c`dark cyan`] %-30s: `bright cyan`%s\n\r", key, label, value);
}

void show_text_item(char key) {
    const TextItem* item = text_item(key);
    show_item(key, item->label, item->setting->field);
}

void draw_main_menu() {
    kit_clr_scr();
    kit_printf("`bright white`                    %s `dark cyan`Configuration\n\r", kit_control.kit_prog_name);
    show_rule();
    for (char key : {'A', 'B', 'D', 'E'}) show_text_item(key);
    show_item('F', "Use Logging", use_logging == 'Y' ? "Yes" : "No");
    for (char key : {'G', 'H', 'I'}) show_text_item(key);
    show_item('J', "System Uses Real Names", realnames == 'Y' ? "Yes" : "No");
    kit_printf("`dark cyan`  [`bright cyan`K`dark cyan`] %-30s`bright cyan`\n\r", "Color Configuration");
    kit_printf("`dark cyan`  [`bright cyan`Q`dark cyan`] Quit Configuration\n\r");
    kit_printf("`bright white`Press the key corresponding to the option of your choice: `dark cyan`");
}

struct ColourItem {
    char key;
    const char* label;
    char* setting;
};

// Must stay in unbroken letter order from 'A', because colour_menu uses key - 'A' as the index:
// 'D' gives 3, the headings.
const ColourItem kColourItems[] = {
    {'A', "Plain Words of Date and Time Line ", c_sen},
    {'B', "Title, Name, Date, and Time ", c_ndt},
    {'C', "Borders ", c_bord},
    {'D', "Headings ", c_head},
    {'E', "Numbers and word Note ", c_num},
    {'F', "Addresses and note Text ", c_adds},
    {'G', "Input Prompts ", c_input},
    {'H', "Displayed Information ", c_info},
    {'I', "Empty Address Slots ", c_empt},
};

void draw_colour_menu() {
    kit_clr_scr();
    kit_printf("`bright cyan`                    %s `cyan`Configuration\n\r", kit_control.kit_prog_name);
    show_rule();
    kit_printf("`bright cyan`Use valid BBS Ctrl-A codes.  See the manual of your BBS\n\r");
    kit_printf("`bright cyan`for more information.  Press Ctrl-A for \1.\n\r\n\r");
    for (const ColourItem& item : kColourItems)
        kit_printf("`dark cyan`  [`bright cyan`%c`dark cyan`] %-35s: `bright cyan`%s\n\r", item.key, item.label,
                  item.setting);
    kit_printf("\n\r`dark cyan`  [`bright cyan`Q`dark cyan`] Quit Back to Main Configuration\n\r\n\r");
    kit_printf("`bright white`Press the key corresponding to the option of your choice: `dark cyan`");
}

// False when the keys have run out.
bool colour_menu() {
    for (;;) {
        draw_colour_menu();
        char key = kit_get_answer("ABCDEFGHIQ");
        if (key == '\0') return false;
        box_or_newline();
        if (key == 'Q') return true;
        kit_printf("`bright cyan`Enter the color codes: `bright white`");
        // Control keys are taken as typed, so Ctrl-A codes go in raw.
        kit_input_str(kColourItems[key - 'A'].setting, 24, 0, 127);
        if (kit_console_ended()) return false;
    }
}

void ask_save() {
    kit_printf("`cyan`Save any changes (`bright cyan`Y`cyan`/`bright cyan`n`cyan`)? ");
    char answer = kit_get_answer("YN\r");
    if (answer == 'Y' || answer == '\r') save_file();
}

void main_menu() {
    for (;;) {
        draw_main_menu();
        char key = kit_get_answer("ABDEFGHIJKQ");
        if (key == '\0') return;  // no more keys: leave without saving
        box_or_newline();
        if (const TextItem* item = text_item(key)) {
            kit_printf("%s", item->prompt);
            kit_input_str(item->setting->field, item->max, 32, 127);
            if (kit_console_ended()) return;
        } else if (key == 'F') {
            use_logging = use_logging == 'Y' ? 'N' : 'Y';
        } else if (key == 'J') {
            realnames = realnames == 'Y' ? 'N' : 'Y';
        } else if (key == 'K') {
            if (!colour_menu()) return;
        } else {
            ask_save();
            return;
        }
    }
}

}  // namespace

void Config() {
    editor_defaults();
    kit_console_open();
    kit_control.kit_force_local = true;
    kit_init();
    static const unsigned char kBox[8] = {0xDA, 0xC4, 0xB7, 0xB3, 0xD4, 0xBC, 0xCD, 0xBA};
    memcpy(kit_control.kit_box_chars, kBox, sizeof kBox);
    kit_set_statusline(8);
    kit_control.kit_status_on = false;
    kit_clr_scr();
    read_file();
    main_menu();
}
