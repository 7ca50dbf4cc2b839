// The crash-state fixture: the file operations of a piece of work, recorded
// through the host's system-call table, and every state a POSIX file
// system may leave after a crash in the middle of them, rebuilt as files.
//
// A state is a prefix of the operations (a crash after the k-th), taken
// whole or with one of these liberties a file system may take:
//   - one file's data written since its last fsync is not on disk (its old
//     bytes stay; the size it was cut or grown to is kept, and bytes
//     written past the old end read as NUL: "size without the bytes");
//   - the same, with none of that file's changes since its fsync on disk;
//   - a rename whose folder was not synced since is not on disk;
//   - a rename cut in two: the target's old name gone, the file still
//     under its temporary name.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace crash {

struct Op {
    enum Kind { Create, Write, Truncate, Sync, SyncDir, Rename, Unlink } kind;
    int ino = -1;           // Create, Write, Truncate, Sync
    std::string path, to;   // Create, Rename (path -> to), Unlink, SyncDir
    off_t offset = 0;       // Write; Truncate: the length
    std::string data;       // Write
};

// The files below `root` and what the work did to them.
struct Recording {
    std::string root;
    std::map<std::string, int> names;           // before: path -> inode
    std::vector<std::string> contents;          // before: inode -> bytes
    std::vector<Op> ops;
};

// Records the file operations `work` makes below `root` (a folder of
// regular files and folders) through host_sys.
Recording record(const std::string& root, const std::function<void()>& work);

// The same operations as code without some of its syncs would make them:
// every Sync of a file whose path ends in one of `suffixes` left out.
Recording without_syncs(const Recording& r, const std::vector<std::string>& suffixes);

// One crash state: path below the root -> bytes.
using State = std::map<std::string, std::string>;
struct Named {
    std::string what;
    State files;
};

// Every crash state of the recording, as described above (duplicates
// dropped).
std::vector<Named> crash_states(const Recording& r);

// Lays a state out below `dir` (emptied first).
void lay_out(const State& s, const std::string& dir);

}  // namespace crash
