// Internal to the host layer: the folder listings a HostFolderMemo keeps,
// and the host layer's own changes to the folders, applied to them.
//
// While a memo lives, the first read of a folder answers every later read
// and every look-up of a name in it, so each such look-up costs no call
// (on a shared volume: no round trip).  Files created, renamed or removed
// through the functions below change the kept listing as they change the
// folder, so it stays what a fresh read would give.
#pragma once

#include <functional>
#include <string>

#include "host/posix/fileio.h"

namespace hostio {

// The kept listing's answer to list_entries(dir, each): false when there
// is none to give (no memo, or the read that fills it); else opened tells
// whether dir could be read.  A folder not kept yet is read once (by
// list_entries itself) and kept.
bool kept_entries(const std::string& dir, const std::function<void(const char*, unsigned char)>& each,
                  bool& opened);

// What the kept listing of path's folder says of is_kind(path, want):
// Unknown when there is no such listing, or when the entry's type does not
// tell (a link, or a type the file system did not give): a status call
// decides then.
enum class Listed { Unknown, Yes, No };
Listed listed_kind(const std::string& path, Want want);

// The host layer's changes to folders, made through host_sys.
// unlink(2) and rename(2), keeping the listings.
int unlink_entry(const std::string& path);
int rename_entry(const std::string& from, const std::string& to);
// A regular file just created at path by an open with O_CREAT.
void note_created(const std::string& path);
// Something else (another program) may change any folder from here on.
void forget_listings();

}  // namespace hostio
