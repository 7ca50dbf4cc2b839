// Operations of the BBS door interface: session data and the shared-file
// opener, terminal output with attribute codes, keys and time limits, the
// line editor, the node status file and node messages.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "mylibs/bbsiovars.h"

// ---------------------------------------------------------------- session data

void initdata();
// Two steps of initdata on their own, for a checker of the set-up that
// must change nothing (initdata also deletes INTRSBBS.DAT and opens
// NODE.DAB for writing): the drop file read into the session data, and
// the user name file measured.  false when the file cannot be opened;
// nothing is printed and the program goes on.
bool bbsio_read_dropfile();
bool bbsio_measure_name_file();
// access: HOST_RDONLY / HOST_WRONLY / HOST_RDWR, optional HOST_CREAT and
// HOST_APPEND, optional NOPEN_DENYNONE.  Returns a host handle or -1.
enum { NOPEN_DENYNONE = 0x100 };
int nopen(const char* path, int access);
void truncsp(char* text);
void backslash(char* path);             // path holds at least 128 bytes
void backslash(char* path, size_t size);
bool fexist(const char* path);
long flength(const char* path);
uint32_t ahtoul(const char* text);
char* username(int number);

// Plain text on standard output (not to the caller), bounded to 1 KB.
int plainf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------- output

void outchar(char ch);
void bputs(const char* text);
void rputs(const char* text);
int bprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int rprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
uint16_t bstrlen(const char* text);
void ctrl_a(char code);
void attr(int atr);
void cls();
// POSIX declares its own pause() in <unistd.h>, which test and host headers
// pull in; the door's pause prompt keeps its name in door code through a
// macro, set after <unistd.h> has been seen so that the two never meet.
#if defined(__has_include)
#if __has_include(<unistd.h>)
#include <unistd.h>
#endif
#endif
#define pause bbsio_pause
void pause();
uint8_t yesno(const char* question);
uint8_t noyes(const char* question);
void mnemonics(const char* text);
uint8_t stripattr(char* text);
// Column of the caller's output (1-based), tracked from the bytes written;
// stands in for the local cursor column of a machine with a text screen.
int output_column();
// Bytes written to the caller so far (wrapping): tells whether anything
// was written since a given moment.
unsigned long output_count();
void output_column_reset();  // back to column 1 (start-up, tests)

// ---------------------------------------------------------------- keys

enum : uint16_t {
    K_UPPER = 0x0001,
    K_WORDCAPS = 0x0002,
    K_DIGITS = 0x0004,
    K_WORDWRAP = 0x0008,
    K_MSGTEXT = 0x0010,
    K_LINE = 0x0040,
    K_PRESET = 0x0080,
    K_EXITEMPTY = 0x0100,
    K_NOLINEEND = 0x0200,
    K_LETTERS = 0x0400,
    K_AUTOCLEAR = 0x0800,
    K_YIELD = 0x1000,
    K_INEDITOR = 0x2000,
};

char inkey(uint16_t mode);
char getkey(uint16_t mode);
void ungetkey(char key);
int getkeys(char* keys, int16_t max);
void checkline();
void checktimeleft();
int mswait(int ms);
// One timer tick of the original machine (about 54.9 ms): the unit of
// mswait and the pause of an idle key poll.
constexpr int kTickMs = 55;
int cbreakh();
// Terminal state kept outside the globals (the output column, the
// carrier-loss mark of the key poll, the node-message hot-key guard) back
// to its start values; belongs with bbsio_reset_output / bbsio_reset_keys.
void bbsio_reset_terminal();

// Scan-code translation for hosts with a local keyboard service.  No host
// here has one (callers' keys come as escape sequences), so only tests call it.
char extended_key(unsigned char scan);

// The screens the hot keys open.  They default to whos_online(true) and
// nodemsg(); a test may put its own screen in their place.
struct HotKeyScreens {
    void (*whos_online)();
    void (*nodemsg)();
};
extern HotKeyScreens hotkey_screens;
void hotkey_screens_reset();
void save_line();      // push the current output line copy
void restore_line();   // pop it and redraw it in its starting attribute

// ---------------------------------------------------------------- line editor

int getstr(char* str, int maxlen, uint16_t mode);
void redrwstr(char* text, int i, int l, uint16_t mode);

// ---------------------------------------------------------------- nodes

#pragma pack(push, 1)
struct NodeRecord {
    uint8_t status;
    uint8_t error_count;
    uint8_t activity;
    uint16_t caller_number;
    uint16_t connect_rate;
    uint16_t flags;
    uint16_t detail;
    uint32_t extra_detail;
};
#pragma pack(pop)
static_assert(sizeof(NodeRecord) == 15, "a node record is 15 bytes");

// NodeRecord.status codes: what the node is doing.
enum : uint8_t {
    NODE_IDLE = 0,
    NODE_LOGON = 1,
    NODE_NEW_USER = 2,
    NODE_IN_USE = 3,
    NODE_QUIET = 4,            // in use, hidden from all but system operators
    NODE_OFFLINE = 5,
    NODE_NETWORKING = 6,
    NODE_WAITING_NODES = 7,    // for all nodes to become inactive
    NODE_RUNNING_EVENT = 8,
    NODE_WAITING_EVENT = 9,    // for another node's event
};

enum : uint16_t {
    NF_ANONYMOUS = 0x0001,
    NF_INTERRUPT = 0x0004,
    NF_USER_MSG = 0x0008,
    NF_NO_PAGING = 0x0010,
    NF_NODE_MSG = 0x0800,
};

void getnodedat(uint8_t number, NodeRecord* record, bool lock);
void putnodedat(uint8_t number, NodeRecord* record);
void nodesync();
void printnodedat(uint8_t number, NodeRecord* record);
int whos_online(bool listself);

// ---------------------------------------------------------------- messages

void getsmsg(int usernumber);
void getnmsg();
void putnmsg(int node, const char* text);
// A new visit: the share of messages one visit shows starts again.
void messages_visit_reset();
void nodemsg();
