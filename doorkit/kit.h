// Stand-in for the door kit: its control block, start-up with the
// configuration reader, exit processing, and the local console operations
// of the configuration editor.
#pragma once

#include <cstdint>

struct KitControl {
    // identity and mode
    char kit_prog_name[40];
    char* kit_config_filename;      // path the configuration reader opens
    bool kit_force_local;
    void (*kit_config_file)();      // the reader; nullptr = read no file
    void (*kit_config_function)(char* keyword, char* options);
    void (*kit_before_exit)();
    bool kit_status_on;             // status-line changes allowed
    int kit_status_line;            // last kit_set_statusline setting
    int kit_error;                  // 4: configuration file absent
    bool kit_nolog;                 // the kit keeps no log
    // terminal capabilities (ANSI on in local mode)
    bool user_ansi, user_avatar, user_rip;
    unsigned long baud;            // 0 in local mode
    // settings read from the configuration file
    char sysop_name[40];
    char system_name[40];
    int kit_node;
    char info_path[60];            // BBSDir
    char kit_logfile_name[80];
    unsigned kit_pagestartmin, kit_pageendmin;  // today's paging window
    unsigned kit_maxtime;
    unsigned kit_inactivity;        // seconds
    uint8_t kit_page_len;           // page duration
    bool kit_noswap, kit_swapping_noems;
    char kit_swapping_path[80];
    unsigned long kit_locked_bps;
    uint8_t kit_serial_port;
    char kit_custom_file[80];
    uint8_t kit_chat_user_colour, kit_chat_sysop_colour;
    uint8_t kit_list_title_col, kit_list_name_col, kit_list_size_col;
    uint8_t kit_list_comment_col, kit_list_offline_col;
    char kit_personality[33];
    bool kit_no_fossil;
    uint16_t kit_port_address;
    uint8_t kit_irq;
    unsigned kit_receive_buffer, kit_transmit_buffer;
    uint8_t kit_page_prompt_colour;
    uint8_t kit_menu_title_col, kit_menu_border_col, kit_menu_text_col;
    uint8_t kit_menu_key_col, kit_menu_highlight_col, kit_menu_highkey_col;
    bool kit_nofifo;
    uint8_t kit_fifo_trigger;
    char kit_door_dir[128];         // DoorDir, applied after start-up
    // box characters: upper-left, top, upper-right, left, lower-left,
    // lower-right, bottom, right
    unsigned char kit_box_chars[8];
    // CustomFileLine: the meaning of each line of a custom drop file, in
    // order (values of KitCustomLine)
    uint8_t kit_custom_line[64];
    uint8_t kit_custom_line_count;
};

// Line types of a custom drop file, in the order of their keywords.
enum KitCustomLine : uint8_t {
    KIT_CL_IGNORE, KIT_CL_COMPORT, KIT_CL_FOSSILPORT, KIT_CL_MODEMBPS,
    KIT_CL_LOCALMODE, KIT_CL_USERNAME, KIT_CL_USERFIRSTNAME, KIT_CL_USERLASTNAME,
    KIT_CL_ALIAS, KIT_CL_HOURSLEFT, KIT_CL_MINUTESLEFT, KIT_CL_SECONDSLEFT,
    KIT_CL_ANSI, KIT_CL_AVATAR, KIT_CL_PAGEPAUSING, KIT_CL_SCREENLENGTH,
    KIT_CL_SCREENCLEARING, KIT_CL_SECURITY, KIT_CL_CITY, KIT_CL_NODE,
    KIT_CL_SYSOPNAME, KIT_CL_SYSOPFIRSTNAME, KIT_CL_SYSOPLASTNAME,
    KIT_CL_SYSTEMNAME, KIT_CL_RIP,
    KIT_CL_COUNT
};

extern KitControl kit_control;

// The kit's private start-up state, shared by its start-up (kit.cpp) and its
// configuration reader (config.cpp).
struct KitState {
    bool reader_guard;      // the reader is running: kit_init returns at once
    bool from_reader;       // this kit_init call is the reader's own
    bool initialised;       // real initialisation done; exit processing armed
    bool exit_done;         // exit processing has run
    bool restore_dir;       // DoorDir changed the directory: restore at exit
    char saved_dir[512];    // directory current when the file was read
};
extern KitState kit_state;

void kit_control_reset();        // load values of the control block
void kit_reset();            // control block and start-up state (tests)
void kit_init();
void kit_set_statusline(int setting);
void kit_clr_scr();
[[noreturn]] void kit_exit(int errorlevel, bool term_call);

// configuration reader and its value readers
void option_config();
uint16_t get_config_unsigned(const char* text);
uint32_t get_config_ulong(const char* text);
uint16_t get_config_hex(const char* text);
unsigned get_next_time(const char** text);
// No kit keyword reads a yes/no value (a flag is set by its presence), so
// only tests call it.
int is_true(const char* text);
// A configuration file whole as a writer leaves it (lines, each ended, no
// NUL byte): what a rename cut in two may be restored from.
bool kit_config_file_whole(const char* path);
uint8_t kit_colour_config(const char* text);

// local console (configuration mode)
int kit_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void kit_repeat(char ch, uint8_t count);
char kit_get_answer(const char* keys);
void kit_input_str(char* buffer, int length, unsigned char lowest, unsigned char highest);
void kit_draw_box(int left, int top, int right, int bottom);
void kit_set_cursor(int row, int column);
void kit_disp_str(const char* text);   // shown as it is, no markup
int kit_get_key();                     // waits for a key; 0 at the end of input

// The local console exists in configuration mode only: the editor opens
// it before starting the kit; in door mode it stays closed and the kit's
// local screen shows nothing.
void kit_console_open();       // keys in raw mode, output on
bool kit_console_is_open();
void kit_console_clear();      // clear, cursor home (open console only)
void kit_console_close();      // attribute 7, cleared, terminal restored
bool kit_console_ended();      // the keys have run out (end of input)

// Where the local console's bytes go and where its keys come from.  The
// default is standard output and standard input (raw); tests replace them.
struct KitConsole {
    void (*out)(const char* bytes, int n);
    int (*key)();   // 0..255, or -1 at end of input
};
extern KitConsole kit_console;
void kit_console_reset();
