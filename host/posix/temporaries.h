// Internal to the host layer: the hidden temporaries of the whole-file
// writer.  A temporary ".<target>.<pid>.<k>.tmp" is created beside its
// target and held under an exclusive flock for as long as its writer lives;
// the lock tells a live writer's temporary from one a killed writer left.
// Once its bytes are synced the writer renames it ".<target>.<pid>.<k>.new"
// before it renames it over the target: only a ".new" one is ever put in
// a missing target's place.
#pragma once

#include <cstddef>
#include <string>

class HostTextOut;

namespace hostio {

// Makes sure a directory entry (a rename) reaches the disk; a failure
// leaves the file in place, so it is not reported.
void sync_dir(const std::string& dir);

// The base name of a target as it appears in its temporaries' names (cut
// so that the temporary's name stays within NAME_MAX).
std::string temp_base(const std::string& target);

// Removes every temporary of `target` that no live writer holds (any pid,
// any k, letter case ignored).  A temporary whose lock is held is never
// touched.  keep_synced: the synced (".new") ones stay.
void remove_stale_temporaries(const std::string& target, bool keep_synced = false);

// Renames the synced temporary at tmp to its ".new" name (tmp receives
// it); false when it could not be renamed.
bool mark_synced(char* tmp, size_t tmpsz);

// Puts the newest ".new" temporary of `target` that no live writer holds,
// that has one name and whole() accepts in the missing target's place (a
// rename cut in two), and syncs the folder; the dead writers' older ones
// go before it.  false when none qualifies or the target exists.
bool restore_replaced(const std::string& target, bool (*whole)(const char*));

// Creates a fresh temporary for `target` with O_EXCL and takes its lock;
// the descriptor, or -1 (errno set).  tmp receives its path.
int create_temporary(const std::string& target, char* tmp, size_t tmpsz);

// Writers with a live temporary; whatever is still registered when the
// program ends is discarded by an exit handler, so no ordinary end leaves
// a temporary behind.
void register_writer(HostTextOut* writer);
void unregister_writer(HostTextOut* writer);

}  // namespace hostio
