// The folder listings kept while a HostFolderMemo lives, the look-ups they
// answer, and the host layer's own changes applied to them (see
// folder_memo.h).
//
// A listing is kept under its folder's path as given, written plainly
// (no empty or "." components).  One folder may go by several paths (a
// link, a path through ".."), so a change made in a folder forgets every
// listing but that folder's own: no other path's listing of it can go
// stale.
#include "host/posix/folder_memo.h"

#include <dirent.h>

#include <cerrno>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"

namespace hostio {
namespace {

struct Entry {
    std::string name;
    unsigned char type;   // as the folder read gave it (DT_REG, DT_DIR, ...)
};
using Listing = std::vector<Entry>;

struct Memo {
    std::map<std::string, Listing> kept;
    bool reading = false;   // list_entries is filling a listing: it reads for real
};
Memo* memo = nullptr;

std::string key_of(const std::string& dir) {
    std::string key = !dir.empty() && dir[0] == '/' ? "/" : "";
    for (size_t i = 0; i < dir.size();) {
        size_t j = dir.find('/', i);
        if (j == std::string::npos) j = dir.size();
        const std::string part = dir.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (!key.empty() && key.back() != '/') key += '/';
        key += part;
    }
    return key;   // "" for the working folder
}

Entry* entry_named(Listing& listing, const std::string& name) {
    for (Entry& e : listing)
        if (e.name == name) return &e;
    return nullptr;
}

// The kept listing of path's folder, every other listing forgotten (see
// above); nullptr when that folder's is not kept.
Listing* changing_listing_of(const std::string& path) {
    if (!memo) return nullptr;
    const std::string key = key_of(dir_of(path));
    for (auto it = memo->kept.begin(); it != memo->kept.end();)
        it = it->first == key ? std::next(it) : memo->kept.erase(it);
    auto at = memo->kept.find(key);
    return at == memo->kept.end() ? nullptr : &at->second;
}

void forget_listing_of(const std::string& path) {
    if (memo) memo->kept.erase(key_of(dir_of(path)));
}

struct Reading {
    Reading() { memo->reading = true; }
    ~Reading() { memo->reading = false; }
};

}  // namespace

bool kept_entries(const std::string& dir, const std::function<void(const char*, unsigned char)>& each,
                  bool& opened) {
    if (!memo || memo->reading) return false;
    const std::string key = key_of(dir);
    Listing entries;   // a copy: each may change the folder
    auto at = memo->kept.find(key);
    if (at != memo->kept.end()) {
        entries = at->second;
    } else {
        {
            Reading reading;
            opened = list_entries(dir, [&](const char* n, unsigned char t) { entries.push_back(Entry{n, t}); });
        }
        if (!opened) return true;   // errno as the read left it
        memo->kept[key] = entries;
    }
    opened = true;
    for (const Entry& e : entries) each(e.name.c_str(), e.type);
    return true;
}

Listed listed_kind(const std::string& path, Want want) {
    if (!memo) return Listed::Unknown;
    const std::string name = base_of(path);
    if (name.empty() || name == "." || name == "..") return Listed::Unknown;
    auto at = memo->kept.find(key_of(dir_of(path)));
    if (at == memo->kept.end()) return Listed::Unknown;
    const Entry* e = entry_named(at->second, name);
    if (!e) return Listed::No;   // a status call would find nothing
    if (e->type == DT_LNK || e->type == DT_UNKNOWN) return Listed::Unknown;
    switch (want) {
    case Want::Regular: return e->type == DT_REG ? Listed::Yes : Listed::No;
    case Want::Directory: return e->type == DT_DIR ? Listed::Yes : Listed::No;
    case Want::Any: return Listed::Yes;
    }
    return Listed::Unknown;
}

int unlink_entry(const std::string& path) {
    int r = host_sys.unlink(path.c_str());
    int err = errno;
    if (Listing* listing = changing_listing_of(path)) {
        if (r != 0) {
            // What a failed call left is not known: the next look reads.
            forget_listing_of(path);
        } else {
            const std::string name = base_of(path);
            for (auto it = listing->begin(); it != listing->end(); ++it)
                if (it->name == name) {
                    listing->erase(it);
                    break;
                }
        }
    }
    errno = err;
    return r;
}

int rename_entry(const std::string& from, const std::string& to) {
    int r = host_sys.rename(from.c_str(), to.c_str());
    int err = errno;
    if (memo && (r != 0 || key_of(dir_of(from)) != key_of(dir_of(to)))) {
        forget_listings();
    } else if (Listing* listing = changing_listing_of(to)) {
        // The host layer renames only files it has just created under a
        // name of their own, never a second name of the target: the entry
        // moves, keeping its type.
        const std::string old_name = base_of(from), new_name = base_of(to);
        if (old_name != new_name) {
            unsigned char type = DT_UNKNOWN;
            for (auto it = listing->begin(); it != listing->end(); ++it)
                if (it->name == old_name) {
                    type = it->type;
                    listing->erase(it);
                    break;
                }
            if (Entry* there = entry_named(*listing, new_name))
                there->type = type;
            else
                listing->push_back(Entry{new_name, type});
        }
    }
    errno = err;
    return r;
}

void note_created(const std::string& path) {
    Listing* listing = changing_listing_of(path);
    if (!listing) return;
    Entry* e = entry_named(*listing, base_of(path));
    if (!e) {
        listing->push_back(Entry{base_of(path), DT_REG});
    } else if (e->type != DT_REG) {
        // Created through a link, perhaps in another folder.
        forget_listings();
    }
}

void forget_listings() {
    if (memo) memo->kept.clear();
}

}  // namespace hostio

HostFolderMemo::HostFolderMemo() {
    if (!hostio::memo) {
        hostio::memo = new hostio::Memo;
        owner_ = true;
    }
}

HostFolderMemo::~HostFolderMemo() {
    if (!owner_) return;
    delete hostio::memo;
    hostio::memo = nullptr;
}
