// User and node message files below the data directory: their names, the
// exclusive read-then-empty of a whole file, the exclusive append, and the
// flag update on node records that announces a message.
#pragma once

#include <cstddef>
#include <cstdint>

// "<data_dir>MSGS/0007.MSG" for user 7, "<data_dir>MSGS/N003.MSG" for node 3.
void user_msg_name(unsigned user, char* out, size_t size);
void node_msg_name(unsigned node, char* out, size_t size);

// What a reader takes from a message file at one look: at most
// kMsgShowMax bytes (about 800 lines of text), the rest staying in the file,
// in order, for the next look; and the pieces it shows them in, each within
// the 16-bit limit of the BBS's own readers, an attribute code never cut.
enum { kMsgShowMax = 65536, kMsgPieceMax = 32767 };

// The largest message file taken in looks: moving its rest to the front
// takes well under a second, so other nodes' sends are not held up.  A
// larger file is left whole, reported like a file that cannot be opened.
constexpr long kMsgFileMax = 16L * 1024 * 1024;

enum TakeStatus {
    TAKE_EMPTY,         // missing, or empty once opened
    TAKE_OPEN_FAILED,
    TAKE_ALLOC_FAILED,  // `length` + 1 bytes could not be had
    TAKE_READ_FAILED,   // fewer than `length` bytes arrived
    TAKE_DONE,          // `text` holds `length` bytes and a NUL
};

// A message file taken from the front.  On TAKE_DONE the exclusive handle
// is still open (so no writer can append between the take and whatever the
// caller does before close()); on the failures it is already closed.
struct TakenFile {
    TakeStatus status = TAKE_EMPTY;
    char path[256] = {0};   // the file's real name when it exists, else as built
    long length = 0;        // bytes taken (all of the file unless rest_left)
    char* text = nullptr;
    bool rest_left = false; // the file still holds messages after these
    int handle = -1;
    TakenFile() = default;
    TakenFile(const TakenFile&) = delete;
    TakenFile& operator=(const TakenFile&) = delete;
    ~TakenFile();
    void close();
};

// Opens `name` for reading and writing through nopen (deny-all), never
// through a link nor a file with a second name, and takes its messages
// from the front: the whole file when it holds at most kMsgShowMax bytes
// (the file is then cut to length 0), else as much as fits, ending after
// the last line end in it (or, in a text without one, before an attribute
// code that would be cut), and the rest is moved to the front of the file
// and synced before the file is cut after it.  Reads go to the end of what
// is there; nothing is cut that was not read.  A file larger than
// kMsgFileMax is not taken (TAKE_OPEN_FAILED).  On a failure the file
// stays untouched.
void msg_take(const char* name, TakenFile* taken);

// Shows a taken text through the terminal output with its attribute codes,
// in pieces of at most kMsgPieceMax bytes.  NUL bytes in it are skipped, so
// nothing after one is lost.
void msg_show(char* text, long length);

// Tells the caller that more messages wait for the next look.
void msg_show_more_waiting(const char* text, long length);

enum AppendStatus { APPEND_DONE, APPEND_OPEN_FAILED, APPEND_WRITE_FAILED };

// Appends `length` bytes to `name` through nopen (write-only, create,
// append: deny-all, never through a link); a new file gets its name in
// lower case.  The message is synced before this returns.  A short write
// (or a failed sync) is cut back off, so a half message never stays in the
// file.  `path`
// receives the name used, for messages.
AppendStatus msg_append(const char* name, const char* text, size_t length, char* path, size_t path_size);

// Sets (or clears) `bit` in node `number`'s record under its lock.  When
// only_in_use, a node that is neither in use nor quiet is left alone; when
// user is not 0, so is a node whose caller is another user.  A bit already
// in the wanted state needs no update.  A record that cannot be read is
// treated as one that needs it.  True when the bit is now as wanted, or the
// node was left alone as above; false when the record could not be locked,
// read or written (the failure has been reported to the caller).
bool node_flag_update(uint8_t number, uint16_t bit, bool set, bool only_in_use, unsigned user);

// The message flags a look at the own node acts on: `flags` as read from
// its record, and at the first look of a visit also NF_USER_MSG and
// NF_NODE_MSG for a user or node message file that holds messages with its
// flag down (a sender's flag write or a reader's take failed on the way),
// so that they are shown as if flagged.
uint16_t msg_flags_to_look_at(uint16_t flags);
