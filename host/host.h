// The host layer: the only code that calls the operating system.
//
// Everything the door, the kit stand-in and the converter need of the
// machine is here, in the terms the door speaks: caller output one byte at a
// time, keys polled without blocking, a seconds clock, timer ticks, shared
// opens with DOS-style sharing modes, record locks, case-insensitive look-up
// of existing files, running a program without a shell, and the exit path.
//
// Replaceable pieces (for tests): the caller terminal (HostTerminal), the
// system-call table (HostSys) and the exit hook.  A test swaps them in
// process so that keys are scripted, output is captured, the clock moves on
// demand and the Nth write can fail with ENOSPC.
#pragma once

#include <cstddef>
#include <cstdint>

// The platform's part: the system-call table (HostSys) and the path
// separator, from host/posix/ or host/windows/ through the include path.
#include "host_sys.h"

// The last path separator in path, or nullptr when it has none.
inline const char* host_last_sep(const char* path) {
    const char* last = nullptr;
    for (const char* p = path; *p; p++)
        if (host_is_sep(*p)) last = p;
    return last;
}

// ---------------------------------------------------------------- terminal

enum { HOST_NOKEY = -1, HOST_EOF = -2 };

// One caller terminal.  The default writes each byte with one write(2) to
// descriptor 2 and reads keys from descriptor 0.
struct HostTerminal {
    void (*out)(unsigned char byte);   // one byte to the caller
    int (*key)();                      // a byte 0..255, HOST_NOKEY or HOST_EOF
    void (*wait)(int ms);              // wait for input readiness, at most ms
    int64_t (*now_ms)();               // monotonic-enough wall clock in ms
    void (*sleep_ms)(int ms);          // plain sleep (ends early on break)
    void (*drain)();                   // until output queued for a terminal device is out
};

extern HostTerminal host_term;            // the terminal in force
extern const HostTerminal host_term_real; // the real one

void host_out_byte(unsigned char byte);
int host_key();                 // see HostTerminal::key
void host_wait_input(int ms);   // wait for a key, at most ms
int64_t host_now_ms();          // host_term.now_ms()
long host_time();               // seconds (time() on the real terminal)
void host_sleep_ms(int ms);
// Waits until what was written to a terminal device has gone out (a pty's
// reader would otherwise lose the last words of a program that ends);
// nothing for a pipe or a file.  host_terminal_start registers it as an
// exit handler.
void host_drain_output();

// Put standard input into raw mode when it is a terminal (saved once,
// restored at every exit); install the signal handlers (SIGINT sets the
// break flag, SIGHUP and SIGTERM count as carrier loss, SIGPIPE ignored).
void host_terminal_start();
void host_terminal_restore();
bool host_take_break();         // true once per SIGINT since the last call
bool host_hangup();             // true after SIGHUP/SIGTERM

// ---------------------------------------------------------------- exit path

// Handlers run once, newest first, at host_exit() and at a normal return
// from main (they are hooked to atexit by host_exit_init()).
void host_exit_init();
void host_atexit(void (*fn)());
void host_run_exit_handlers();
[[noreturn]] void host_exit(int code);
// Tests replace the final step (for instance with a throw); nullptr = exit().
extern void (*host_exit_hook)(int code);

// ---------------------------------------------------------------- syscalls

// Every system call the file code makes goes through host_sys (declared in
// the platform's host_sys.h), replaceable for fault injection.
extern HostSys host_sys;
extern const HostSys host_sys_real;

// ---------------------------------------------------------------- files

// Access kinds and sharing modes of the shared opener.
enum {
    HOST_RDONLY = 0x01,
    HOST_WRONLY = 0x02,
    HOST_RDWR = 0x04,
    HOST_CREAT = 0x08,
    HOST_APPEND = 0x10,
    HOST_TRUNC = 0x20,
    // The last path component is opened without following a link, and
    // nothing is created through one: a link, a file that is not regular
    // and a file with a second name (a hard link) are refused.
    HOST_NOLINK = 0x40,
};
enum HostShare { HOST_DENY_NONE, HOST_DENY_WRITE, HOST_DENY_ALL };

// Result of a failed open: the sharing conflict ("access denied") is told
// apart from every other failure.
enum { HOST_ERR_DENIED = -2, HOST_ERR_OTHER = -1 };

// Opens with a sharing mode (flock, never waiting).  Returns a handle >= 0
// owned by the host layer, or HOST_ERR_DENIED / HOST_ERR_OTHER.  Existing
// files are found whatever the letter case of their name; a created file
// keeps the name as given (its folders are found in any case).  HOST_TRUNC
// cuts the file only once the sharing lock is held, so a refused open never
// destroys another holder's data.  Only regular files are opened (never a
// directory, a FIFO or a device).
int host_open(const char* path, int access, HostShare share);
int host_close(int handle);
long host_read(int handle, void* buf, size_t n);   // bytes read, -1 error
// host_read that also tells, in at_end, whether it stopped because the file
// ended (a read found nothing more, or on POSIX gave fewer bytes than asked,
// as a regular file does only at its end), so that a reader that got fewer
// bytes than it asked for need not read once more to tell the end from an
// error.
long host_read_to_end(int handle, void* buf, size_t n, bool& at_end);
long host_write(int handle, const void* buf, size_t n);
long host_seek(int handle, long off, int whence);  // new offset or -1
long host_length(int handle);                      // -1 error
int host_truncate(int handle, long len);           // 0 ok
// Makes what was written through the handle durable (fsync; Windows:
// FlushFileBuffers); 0 ok.
int host_sync(int handle);
// Exclusive lock on bytes [off, off+len), held by this handle (POSIX: an
// open-file-description lock; Windows: LockFileEx), taken without waiting;
// 0 ok, -1 refused.  host_locked_elsewhere asks whether another holder has it.
int host_lock(int handle, long off, long len);
// host_lock telling why a lock was not taken: Refused when another holder
// has part of the range (it may be gone by the time anyone asks), Failed
// when the lock call itself cannot work there (a file system without
// locks: ENOLCK, EOPNOTSUPP; a bad handle).
enum class HostLockTry { Taken, Refused, Failed };
HostLockTry host_try_lock(int handle, long off, long len);
int host_unlock(int handle, long off, long len);
// 1: another open file (another process, or another handle) holds a lock
// on part of the range; 0: free or locked only through this handle; -1 error.
int host_locked_elsewhere(int handle, long off, long len);

// Finds an existing regular file whatever the letter case of the path's
// components; wildcards * and ? allowed in the last one; names beginning
// with '.' are hidden and never match.  Writes the real path; true found,
// false none (also when the path does not fit in out).  out may be nullptr
// when only existence matters.  Of several matches the first in byte order
// of the name is taken, so the answer does not depend on directory order.
bool host_find(const char* path, char* out, size_t outsz);
// host_find's answer for a file that is seldom there (no wildcards
// needed): where each look is a round trip, its folder is read first,
// which finds every letter case at once, before any likely name is tried.
bool host_find_seldom(const char* path, char* out, size_t outsz);
long host_file_size(const char* path);   // of host_find's match, -1 none
int host_remove(const char* path);        // 0 ok (found case-insensitively)
bool host_is_dir(const char* path);       // a directory (found in any case)

// A name for a file to be created in a BBS directory: an existing file of
// that name in any case is reused; otherwise the name is made lower case
// (the folder components given in upper case are matched too; folders that
// do not exist are made lower case as well).  out is "" when it does not fit.
void host_bbs_name(const char* path, char* out, size_t outsz);

// These four return 0 on success and -1 on failure (out then "").
// Full path with "." and ".." resolved; what does not exist is appended.
// An empty path is the current directory; a trailing '/' is kept.
int host_fullpath(const char* path, char* out, size_t outsz);
// While one lives, host_fullpath keeps what it resolved of the folders on
// each path, so folders named again (the BBS's directories share their
// parents) cost no second look.  For a run of look-ups during which no
// folder is moved or linked anew, such as reading the drop file.
class HostPathMemo {
public:
    HostPathMemo();
    ~HostPathMemo();
    HostPathMemo(const HostPathMemo&) = delete;
    HostPathMemo& operator=(const HostPathMemo&) = delete;

private:
    bool owner_ = false;
};
// While one lives, each existing folder that host_fullpath resolves is held
// open, and the host layer's calls by path inside it are made from it: on
// a shared volume a call by path checks every folder on its way down with
// the server.  Hold one for a run during which the folders resolved are
// not moved or replaced (a visit: the BBS's directories); a held folder
// stays the one that was there when it was resolved.
class HostFolderHold {
public:
    HostFolderHold();
    ~HostFolderHold();
    HostFolderHold(const HostFolderHold&) = delete;
    HostFolderHold& operator=(const HostFolderHold&) = delete;
};
// While one lives, the first read of a folder's entries is kept and
// answers every later look-up in that folder (every letter case of a name,
// whether it is there and of which kind), and the host layer's own
// changes there (a file created, renamed, removed) are applied to what is
// kept.  For a short run of look-ups during which no other program changes
// the names looked up, and no program is run (it might change any).
class HostFolderMemo {
public:
    HostFolderMemo();
    ~HostFolderMemo();
    HostFolderMemo(const HostFolderMemo&) = delete;
    HostFolderMemo& operator=(const HostFolderMemo&) = delete;

private:
    bool owner_ = false;
};
int host_getcwd(char* out, size_t outsz);
int host_chdir(const char* path);   // the directory is found in any case
// The executable's own real path.
int host_self_path(const char* argv0, char* out, size_t outsz);

// ---------------------------------------------------------------- looking around

// What the sysop's tool asks of a path beyond opening it.  Paths are found
// whatever the letter case of their components, as host_find does.

// One directory entry's kind and times; a link in the last component is
// described, not followed.
struct HostFileInfo {
    long long size;
    long long mtime;    // seconds since 1970
    bool regular, dir, link;
};
int host_file_info(const char* path, HostFileInfo& out);   // 0 ok, -1 none
// Calls each(name) for every entry of the directory, hidden names too
// (never "." and ".."), in byte order of the names; 0 ok, -1 unreadable.
int host_list_dir(const char* dir, void (*each)(const char* name, void* ctx), void* ctx);
// True when this user may start the file as a program.
bool host_runnable(const char* path);
// The kind of file system a directory is on: a network file system needs
// the settings the guide gives for nodes on several machines.
enum class HostFsKind { Local, Network, Unknown };
HostFsKind host_fs_kind(const char* path, char* name, size_t size);
// For a folder on a network file system whose settings this system shows
// (Linux: NFS, SMB/CIFS, GlusterFS): its mount type and the settings a tree
// shared by several machines needs that the mount lacks, comma-separated
// ("" when it has them all).  true when checked, false when they cannot
// be read.
bool host_fs_settings(const char* path, char* type, size_t tsize, char* missing, size_t msize);

// ---------------------------------------------------------------- text files

// Whole-file writer for text written "in text mode": '\n' goes out as CR LF.
// commit() flushes, syncs and renames a temporary beside the target into
// place, so the old file stays whole until the new one is complete.
// Without commit() (or on any failure) the target is untouched.  A target
// that exists under another letter case is the file replaced, and it keeps
// its permission bits.  A file that is made anew on every use (a script
// for a compiler) may skip the syncs: the rename still keeps readers from
// ever seeing half of it, only a power cut could bring back the old one.
//
// The temporary ".<target name>.<pid>.<k>.tmp" is held exclusively (POSIX:
// flock; Windows: no sharing) from its creation until it is renamed or
// removed.  A synced one is renamed ".<target name>.<pid>.<k>.new" before
// it goes over the target: a reader that finds the target missing puts
// only such a one in its place, never a ".tmp" that a killed writer left
// (it may end at a line and look whole).  open() first removes the temporaries of the same target that
// no one holds (left by a killed writer; any pid and k, letter case
// ignored), never a live writer's.  Every writer still open when the
// program ends through exit or host_exit is discarded by an exit handler,
// so no ordinary end leaves a temporary.
enum class HostDurability { Synced, Unsynced };
// For a whole file that is left as it is instead of being written again
// with the same bytes: true when it is a plain file (not a link, which a
// writer would replace with a file), after removing the temporaries that
// killed writers left beside it, as a writer's open() does; false when it
// is not such a file (then write it as usual).
bool host_text_keep(const char* path);
// True when `name` (a bare file name) is one of the whole-file writer's
// temporaries of the target named `target`, written or synced.
bool host_is_temporary_of(const char* name, const char* target);
class HostTextOut {
public:
    HostTextOut() = default;
    ~HostTextOut();
    HostTextOut(const HostTextOut&) = delete;
    HostTextOut& operator=(const HostTextOut&) = delete;
    bool open(const char* path);         // false when it cannot be created
    // A file in a BBS directory, named as host_bbs_name names it (an
    // existing file in any case replaced, else a new one in lower case).
    bool open_bbs(const char* path);
    const char* path() const { return path_; }   // the target, as resolved
    void put(const char* text);          // '\n' becomes CR LF
    void put_raw(const void* data, size_t n);
    bool ok() const { return fd_ >= 0 && !failed_; }
    // false: target left as it was
    bool commit(HostDurability durability = HostDurability::Synced);
    void discard();
private:
    bool open_as(const char* path, bool bbs_name);
    bool flush();
    int fd_ = -1;
    bool failed_ = false;
    bool target_missing_ = false;   // stale temporaries wait for commit()
    char path_[512] = {0};
    char tmp_[600] = {0};
    unsigned char buf_[4096];
    size_t used_ = 0;
};

// Buffered byte reader over a handle or a path; get() is -1 at end or error.
class HostTextIn {
public:
    HostTextIn() = default;
    ~HostTextIn();
    HostTextIn(const HostTextIn&) = delete;
    HostTextIn& operator=(const HostTextIn&) = delete;
    bool open(const char* path);         // case-insensitive look-up
    // For a file replaced whole (a book, the configuration).  On a shared
    // file system such a file may look missing or stale for a moment while
    // another machine renames its new version into place, so an open that
    // finds it missing (ENOENT, ESTALE) is tried again briefly.  Still
    // missing, it is restored from a whole temporary when a rename was cut
    // in two (see host_restore_replaced) when `whole` is given.
    bool open_replaced(const char* path, bool (*whole)(const char* temporary) = nullptr);
    // Reads from an open handle, which the reader then owns and closes
    // (only tests call it: every reader of the programs opens a path).
    bool adopt(int handle);
    int get();
    void close();
    bool is_open() const { return h_ >= 0; }
    // get() gave -1 because a read failed, not because the file ended.
    bool failed() const { return failed_; }
private:
    int h_ = -1;
    unsigned char buf_[4096];
    size_t pos_ = 0, len_ = 0;
    bool last_ = false;   // the buffer holds the file's last bytes
    bool end_ = false;
    bool failed_ = false;
};

// True when the last failed host_open found no file or a stale one (POSIX:
// ENOENT, ESTALE; Windows: file or path not found).
bool host_open_missed();

// A file replaced whole whose target is missing while temporaries of
// writers no longer alive lie beside it (on a file system without a
// journal a rename over the target can be cut in two: the old file gone,
// the new one whole under its temporary name): the newest temporary that
// whole() accepts as a whole file of its kind is put in place.  true when
// one was; false when the target exists or none qualifies.
bool host_restore_replaced(const char* path, bool (*whole)(const char* temporary));
// The number of lines of a text file that ends with a line end and holds
// no NUL byte, read up to max_bytes; -1 when it is not such a file (for
// telling a whole file written in text mode from a cut one).
long host_whole_lines(const char* path, long max_bytes);

// ---------------------------------------------------------------- processes

// Runs argv[0] with its arguments, no shell, standard output to /dev/null.
// Result: its exit status; -1 when it cannot be started, was killed by a
// signal, or ran longer than timeout_s seconds (it is then killed and
// reaped).  timeout_s <= 0: no limit.  Standard input is /dev/null and
// standard error is kept.
int host_run(const char* const argv[], int timeout_s);

// ---------------------------------------------------------------- standard output

// Plain bytes to standard output (reports that do not go to the caller).
void host_stdout_write(const void* data, size_t n);

// Called first thing in every program's main, before anything is opened:
// each standard stream the program was started without is opened on the
// null device (POSIX: /dev/null on each closed descriptor 0..2; Windows:
// NUL for each missing standard handle), so no file the program opens
// later takes its number and receives caller bytes or reports.  A closed
// standard input then reads as end of input, which is carrier loss.
void host_open_std_handles();

// ---------------------------------------------------------------- environment

const char* host_getenv(const char* name);
// "NAME=value" into the environment; -1 for an empty text, no '=' or a
// leading '='.  After TZ is set, tzset() is run.
int host_putenv(const char* assignment);
// Local time formatted with strftime into out; returns its length.
size_t host_strftime(char* out, size_t outsz, const char* fmt, long t);
// True when `name` ("America/Chicago") is a zone of the system's own time
// zone database, which TZ=<name> (or TZ=:<name>) then selects.  POSIX: a
// file below /usr/share/zoneinfo.  Windows: never; its C run time reads
// only the <name><hours>[<summer name>] form.
bool host_zone_known(const char* name);

// ---------------------------------------------------------------- local console

// True when the operator's console shows UTF-8, so code page 437 bytes
// must be written as their UTF-8 characters; false when they go out as
// they are.
bool host_console_utf8();
// The local console's screen output: text with the few ANSI sequences of
// the console code (ESC [ 2 J, ESC [ row ; col H, ESC [ list m, ESC [ K).
// A terminal takes them as they are; a Windows console gets them carried
// out with the console API.
void host_console_write(const void* data, size_t n);

