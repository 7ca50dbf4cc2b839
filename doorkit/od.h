// Stand-in for the door kit: its control block, start-up with the
// configuration reader, exit processing, and the local console operations
// of the configuration editor.
#pragma once

#include <cstdint>

struct OdControl {
    // identity and mode
    char od_prog_name[40];
    char* od_config_filename;      // path the configuration reader opens
    bool od_force_local;
    void (*od_config_file)();      // the reader; nullptr = read no file
    void (*od_config_function)(char* keyword, char* options);
    void (*od_before_exit)();
    bool od_status_on;             // status-line changes allowed
    int od_status_line;            // last od_set_statusline setting
    int od_error;                  // 4: configuration file absent
    bool od_nolog;                 // the kit keeps no log
    // terminal capabilities (ANSI on in local mode)
    bool user_ansi, user_avatar, user_rip;
    unsigned long baud;            // 0 in local mode
    // settings read from the configuration file
    char sysop_name[40];
    char system_name[40];
    int od_node;
    char info_path[60];            // BBSDir
    char od_logfile_name[80];
    unsigned od_pagestartmin, od_pageendmin;  // today's paging window
    unsigned od_maxtime;
    unsigned od_inactivity;        // seconds
    uint8_t od_page_len;           // page duration
    bool od_noswap, od_swapping_noems;
    char od_swapping_path[80];
    unsigned long od_locked_bps;
    uint8_t od_serial_port;
    char od_custom_file[80];
    uint8_t od_chat_user_colour, od_chat_sysop_colour;
    uint8_t od_list_title_col, od_list_name_col, od_list_size_col;
    uint8_t od_list_comment_col, od_list_offline_col;
    char od_personality[33];
    bool od_no_fossil;
    uint16_t od_port_address;
    uint8_t od_irq;
    unsigned od_receive_buffer, od_transmit_buffer;
    uint8_t od_page_prompt_colour;
    uint8_t od_menu_title_col, od_menu_border_col, od_menu_text_col;
    uint8_t od_menu_key_col, od_menu_highlight_col, od_menu_highkey_col;
    bool od_nofifo;
    uint8_t od_fifo_trigger;
    char od_door_dir[128];         // DoorDir, applied after start-up
    // box characters: upper-left, top, upper-right, left, lower-left,
    // lower-right, bottom, right
    unsigned char od_box_chars[8];
    // CustomFileLine: the meaning of each line of a custom drop file, in
    // order (values of OdCustomLine)
    uint8_t od_custom_line[64];
    uint8_t od_custom_line_count;
};

// Line types of a custom drop file, in the order of their keywords.
enum OdCustomLine : uint8_t {
    OD_CL_IGNORE, OD_CL_COMPORT, OD_CL_FOSSILPORT, OD_CL_MODEMBPS,
    OD_CL_LOCALMODE, OD_CL_USERNAME, OD_CL_USERFIRSTNAME, OD_CL_USERLASTNAME,
    OD_CL_ALIAS, OD_CL_HOURSLEFT, OD_CL_MINUTESLEFT, OD_CL_SECONDSLEFT,
    OD_CL_ANSI, OD_CL_AVATAR, OD_CL_PAGEPAUSING, OD_CL_SCREENLENGTH,
    OD_CL_SCREENCLEARING, OD_CL_SECURITY, OD_CL_CITY, OD_CL_NODE,
    OD_CL_SYSOPNAME, OD_CL_SYSOPFIRSTNAME, OD_CL_SYSOPLASTNAME,
    OD_CL_SYSTEMNAME, OD_CL_RIP,
    OD_CL_COUNT
};

extern OdControl od_control;

// The kit's private start-up state, shared by its start-up (kit.cpp) and its
// configuration reader (config.cpp).
struct OdKitState {
    bool reader_guard;      // the reader is running: od_init returns at once
    bool from_reader;       // this od_init call is the reader's own
    bool initialised;       // real initialisation done; exit processing armed
    bool exit_done;         // exit processing has run
    bool restore_dir;       // DoorDir changed the directory: restore at exit
    char saved_dir[512];    // directory current when the file was read
};
extern OdKitState od_kit_state;

void od_control_reset();        // load values of the control block
void od_kit_reset();            // control block and start-up state (tests)
void od_init();
void od_set_statusline(int setting);
void od_clr_scr();
[[noreturn]] void od_exit(int errorlevel, bool term_call);

// configuration reader and its value readers
void option_config();
uint16_t get_config_unsigned(const char* text);
uint32_t get_config_ulong(const char* text);
uint16_t get_config_hex(const char* text);
unsigned get_next_time(const char** text);
int is_true(const char* text);
// A configuration file whole as a writer leaves it (lines, each ended, no
// NUL byte): what a rename cut in two may be restored from.
bool od_config_file_whole(const char* path);
uint8_t od_colour_config(const char* text);

// local console (configuration mode)
int od_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void od_repeat(char ch, uint8_t count);
char od_get_answer(const char* keys);
void od_input_str(char* buffer, int length, unsigned char lowest, unsigned char highest);
void od_draw_box(int left, int top, int right, int bottom);
void od_set_cursor(int row, int column);
void od_disp_str(const char* text);   // shown as it is, no markup
int od_get_key();                     // waits for a key; 0 at the end of input

// The local console exists in configuration mode only: the editor opens
// it before starting the kit; in door mode it stays closed and the kit's
// local screen shows nothing.
void od_console_open();       // keys in raw mode, output on
bool od_console_is_open();
void od_console_clear();      // clear, cursor home (open console only)
void od_console_close();      // attribute 7, cleared, terminal restored
bool od_console_ended();      // the keys have run out (end of input)

// Where the local console's bytes go and where its keys come from.  The
// default is standard output and standard input (raw); tests replace them.
struct OdConsole {
    void (*out)(const char* bytes, int n);
    int (*key)();   // 0..255, or -1 at end of input
};
extern OdConsole od_console;
void od_console_reset();
