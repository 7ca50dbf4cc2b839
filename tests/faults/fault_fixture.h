// Tools of the fault tests: a file-size limit for the programs a test
// starts, a real full disk and a read-only folder (in a mount namespace of
// the test's own, so nothing is seen outside it), another process holding
// a file or a node record, a program killed at a chosen moment, the names
// a run left in a folder, and the BBS tree most cases start from.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bbs/lib/fixture.h"
#include "host/host.h"

// ---------------------------------------------------------------- limits

// While it lives, every program the test starts may not make a file longer
// than `bytes`; a write past it fails (SIGXFSZ is ignored) instead of
// killing the program.  The test process itself writes no files meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit saved_;
    void (*saved_handler_)(int);
};

// True when this process could enter a mount namespace of its own, where
// the two folders below can be set up (as root in most containers).
bool private_mounts();

// `dir` on a small file system of its own that is full but for `free_bytes`
// (rounded up to whole pages): its files are carried over, and writes that
// need more room fail with ENOSPC.  Ends when the object goes.
class FullDisk {
public:
    FullDisk(const std::string& dir, long free_bytes);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool ok() const { return ok_; }

private:
    std::string dir_, mount_;
    bool ok_ = false;
};

// `dir` made read-only (a read-only bind of itself): even root cannot
// create, change or remove anything in it.
class ReadOnlyDir {
public:
    explicit ReadOnlyDir(const std::string& dir);
    ~ReadOnlyDir();
    ReadOnlyDir(const ReadOnlyDir&) = delete;
    ReadOnlyDir& operator=(const ReadOnlyDir&) = delete;
    bool ok() const { return ok_; }

private:
    std::string dir_;
    bool ok_ = false;
};

// ---------------------------------------------------------------- other processes

// Another process (the BBS, another node's door) holding a file open with
// a sharing mode, or one NODE.DAB record locked, until the object goes.
class Holder {
public:
    static std::unique_ptr<Holder> whole_file(const std::string& path, int access, HostShare share);
    static std::unique_ptr<Holder> node_record(const std::string& node_dab, int node);
    ~Holder();
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool held() const { return held_; }

private:
    Holder() = default;
    void start(const std::function<bool()>& take);
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// A program started with pipes on 0, 1 and 2, to be killed with SIGKILL at
// a moment the test chooses.  What it started itself is not killed with it
// (the door's compiler runs in a process group of its own, as on a real
// BBS): kill_after waits for those to end too, so that the next run does
// not meet a compiler still writing, or a child between fork and exec that
// still holds the killed door's locks.
class Victim {
public:
    Victim(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
           const std::vector<std::pair<std::string, std::string>>& env = {});
    ~Victim();
    Victim(const Victim&) = delete;
    Victim& operator=(const Victim&) = delete;

    // Waits until descriptor 2 or standard output (after what earlier
    // waits matched) holds `text`; false when the program ended first or
    // after timeout_ms.
    bool wait_for(const std::string& text, int timeout_ms = 10000);
    void type(const std::string& keys);
    // Lets it run `delay_us` more, then kills it unless it has ended on
    // its own; true when it had ended on its own.
    bool kill_after(long delay_us);
    const std::string& output() const { return seen_; }

private:
    bool pump(int wait_ms);
    void wait_left_behind();
    pid_t pid_ = -1;
    std::vector<pid_t> children_before_;   // this process's children before the program
    int in_ = -1, out_ = -1, err_ = -1;
    std::string seen_;    // both outputs, as they came
    size_t mark_ = 0;
    bool reaped_ = false;
};

// Runs one(delay) with the delays 0, step_us, and then growing by a
// quarter each time, until one(delay) reports that the program ended
// before it was killed.  The sweep therefore crosses every stage after
// the chosen moment.  Returns the number of runs; 0 when max_runs were
// not enough for the program to finish.
int sweep_kills(const std::function<bool(long delay_us)>& one, long step_us, int max_runs = 400);

// ---------------------------------------------------------------- folders

// Every name in a folder (hidden ones too), sorted; none when it is missing.
std::vector<std::string> names_in(const std::string& dir);
// The names that do not begin with '.'.
std::vector<std::string> visible(const std::vector<std::string>& names);

// ---------------------------------------------------------------- the tree

// The caller of these tests: user 12, "Test Caller", on node 1 of four, a
// terminal without ANSI; the real door and compiler stand-in.
bbsfix::TreeOptions fault_tree_options();
// Configuration with a time zone, so a visit goes straight to its page.
extern const char fault_config[];
// A book file of the caller: the name line, then each address and note.
std::string book_file(const std::vector<std::pair<std::string, std::string>>& entries,
                      const std::string& owner = "Test Caller");
// n entries with made-up addresses, sorted as the door keeps them.
std::vector<std::pair<std::string, std::string>> many_entries(int n);
// A shell script installed as the compiler in the exec folder.
void install_compiler_script(const bbsfix::BbsTree& tree, const std::string& body);
