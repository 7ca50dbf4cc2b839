// Whole text files on Windows: the writer builds the new file in a hidden
// temporary beside the target, flushes it to the disk and moves it into
// place with MoveFileEx (replace, write-through), so a full disk or a
// crash never leaves a half file where the old one was.
//
// Temporaries: the writer opens its temporary sharing nothing, so no other
// process can open or remove it while it is written.  Every open writer is
// on a list that an exit handler empties, so an ordinary end of the
// program (a hang-up, a time-out, a failure) leaves no temporary behind;
// one left by a killed writer is removed by the next writer of the same
// target, and DeleteFile fails for one that a live writer still holds.
#include <algorithm>
#include <cstring>

#include "common/bounded.h"
#include "host/windows/winio.h"

namespace {

constexpr int kMoveAttempts = 20;     // a target held open by another process
constexpr DWORD kMoveRetryMs = 50;    // ... is tried again for about a second

unsigned temp_counter = 0;

std::vector<HostTextOut*>& live() {
    static std::vector<HostTextOut*>* v = new std::vector<HostTextOut*>;
    return *v;
}

void remove_live_temporaries() {
    while (!live().empty()) live().back()->discard();
}

void track(HostTextOut* w) {
    host_atexit(remove_live_temporaries);
    if (std::find(live().begin(), live().end(), w) == live().end()) live().push_back(w);
}

void untrack(HostTextOut* w) {
    std::vector<HostTextOut*>& v = live();
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
}

bool all_digits(const char* p, size_t n) {
    if (n == 0) return false;
    for (size_t i = 0; i < n; i++)
        if (p[i] < '0' || p[i] > '9') return false;
    return true;
}

// While written a temporary ends in ".tmp"; once its bytes are on the
// disk its writer renames it to end in ".new": only such a one can be the
// whole file of a rename cut in two (a killed writer's ".tmp" may end
// exactly at a line and look whole without being so).
const char kWriting[] = ".tmp";
const char kSynced[] = ".new";

// ".<base>.<pid>.<k>" and `suffix` (either, when null) in any letter case.
bool is_temporary_of(const char* name, const std::string& base, const char* suffix = nullptr) {
    std::string head = "." + base + ".";
    size_t len = strlen(name);
    if (len < head.size() + 4 || _strnicmp(name, head.c_str(), head.size()) != 0) return false;
    const char* end = name + len - 4;
    if (suffix ? _stricmp(end, suffix) != 0 : (_stricmp(end, kWriting) != 0 && _stricmp(end, kSynced) != 0))
        return false;
    const char* mid = name + head.size();
    const char* dot = static_cast<const char*>(memchr(mid, '.', static_cast<size_t>(end - mid)));
    return dot && all_digits(mid, static_cast<size_t>(dot - mid)) &&
           all_digits(dot + 1, static_cast<size_t>(end - dot - 1));
}

// keep_synced: the synced (".new") ones stay.
void remove_stale_temporaries(const std::string& dir, const std::string& base, bool keep_synced = false) {
    std::vector<std::string> stale;
    winio::each_entry(dir, [&](const char* n, DWORD a) {
        if (winio::is_regular(a) && is_temporary_of(n, base, keep_synced ? kWriting : nullptr)) stale.push_back(n);
    });
    // A live writer's temporary is open without delete sharing: this fails.
    for (const std::string& n : stale) host_sys.DeleteFileA(winio::join(dir, n).c_str());
}

// MoveFileEx, tried again for a while when another process holds the
// target open (the old file then stays as it was).
bool move_into_place(const char* from, const char* to) {
    for (int attempt = 1;; attempt++) {
        if (host_sys.MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        DWORD e = GetLastError();
        bool held = e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED || e == ERROR_LOCK_VIOLATION;
        if (!held || attempt >= kMoveAttempts) return false;
        Sleep(kMoveRetryMs);
    }
}

// Renames the flushed temporary at tmp to its ".new" name (tmp receives
// it), written through.
bool mark_synced(char* tmp, size_t tmpsz) {
    std::string synced = tmp;
    if (synced.size() < 4) return false;
    synced.replace(synced.size() - 4, 4, kSynced);
    if (synced.size() + 1 > tmpsz || !host_sys.MoveFileExA(tmp, synced.c_str(), MOVEFILE_WRITE_THROUGH)) return false;
    copy_bounded(tmp, tmpsz, synced.c_str());
    return true;
}

// The newest whole temporary of a missing target that no live writer
// holds (a live writer's shares nothing, so it cannot be opened here) and
// that has one name (a second name makes it a file someone else also
// reaches).  The older ones that could be opened go: should the move be
// lost in a crash as well, a later restore never brings an older book back.
std::string newest_whole_temporary(const std::string& dir, const std::string& base, bool (*whole)(const char*)) {
    std::vector<std::string> names;
    winio::each_entry(dir, [&](const char* n, DWORD a) {
        if (winio::is_regular(a) && is_temporary_of(n, base, kSynced)) names.push_back(n);
    });
    std::string best;
    long long best_written = 0;
    std::vector<std::pair<std::string, long long>> dead;
    for (const std::string& n : names) {
        std::string path = winio::join(dir, n);
        long long written = 0;
        {
            winio::Handle h(host_sys.CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT));
            unsigned long attributes = 0, links = 0;
            if (!h.valid() || !host_sys.GetFileInformationByHandle(h.get(), &attributes, &links, &written)) continue;
            if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || links != 1) continue;
        }
        dead.push_back({path, written});
        if (!whole(path.c_str())) continue;
        if (best.empty() || written > best_written) {
            best = path;
            best_written = written;
        }
    }
    for (const auto& d : dead)
        if (!best.empty() && d.second < best_written) host_sys.DeleteFileA(d.first.c_str());
    return best;
}

}  // namespace

bool host_is_temporary_of(const char* name, const char* target) {
    return name && target && is_temporary_of(name, winio::base_of(target).substr(0, 200));
}

bool host_restore_replaced(const char* path, bool (*whole)(const char*)) {
    if (!path || !*path || !whole) return false;
    std::string real;
    if (winio::resolve_existing(path, winio::Want::Any, true, real)) return false;
    real = winio::resolve_folders(path, false);
    std::string best = newest_whole_temporary(winio::dir_of(real), winio::base_of(real).substr(0, 200), whole);
    // Without MOVEFILE_REPLACE_EXISTING: a file a writer put there meanwhile wins.
    return !best.empty() && host_sys.MoveFileExA(best.c_str(), real.c_str(), MOVEFILE_WRITE_THROUGH);
}

bool host_text_keep(const char* path) {
    if (!path || !*path) return false;
    std::string real;
    if (!winio::resolve_existing(path, winio::Want::Regular, true, real)) return false;
    DWORD a = GetFileAttributesA(real.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !winio::is_regular(a) || (a & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    remove_stale_temporaries(winio::dir_of(real), winio::base_of(real).substr(0, 200));
    return true;
}

HostTextOut::~HostTextOut() { discard(); }

bool HostTextOut::open_bbs(const char* path) {
    discard();
    if (!path || !*path) return false;
    char name[sizeof path_];
    host_bbs_name(path, name, sizeof name);
    return name[0] && open_as(name, false);
}

bool HostTextOut::open(const char* path) { return open_as(path, false); }

bool HostTextOut::open_as(const char* path, bool) {
    discard();
    if (!path || !*path) return false;
    std::string real;
    bool existed = winio::resolve_existing(path, winio::Want::Regular, true, real);
    if (!existed) {
        std::string any;
        if (winio::resolve_existing(path, winio::Want::Any, true, any)) return false;   // a folder
        real = winio::resolve_folders(path, false);
    }
    if (!host_copy_out(real, path_, sizeof path_)) return false;

    std::string dir = winio::dir_of(real);
    std::string base = winio::base_of(real).substr(0, 200);
    // While the target is missing a temporary may be the whole file of a
    // rename cut in two: they stay until this writer's file is in place.
    if (existed) remove_stale_temporaries(dir, base);
    target_missing_ = !existed;
    for (int attempt = 0; attempt < 100; attempt++) {
        char suffix[48];
        format_bounded(suffix, sizeof suffix, ".%lu.%u%s", static_cast<unsigned long>(GetCurrentProcessId()),
                       temp_counter++, kWriting);
        if (!host_copy_out(winio::join(dir, "." + base + suffix), tmp_, sizeof tmp_)) break;
        winio::Handle h(host_sys.CreateFileA(tmp_, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
        if (!h.valid()) {
            DWORD e = GetLastError();
            tmp_[0] = '\0';
            if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
            break;
        }
        fd_ = winio::add_handle(std::move(h), false);
        if (fd_ < 0) break;
        failed_ = false;
        used_ = 0;
        track(this);
        return true;
    }
    path_[0] = '\0';
    return false;
}

bool HostTextOut::flush() {
    if (fd_ < 0 || failed_) return false;
    if (used_ == 0) return true;
    size_t want = used_;
    used_ = 0;
    long n = host_write(fd_, buf_, want);
    if (n < 0 || static_cast<size_t>(n) != want) failed_ = true;
    return !failed_;
}

bool HostTextOut::commit(HostDurability durability) {
    if (fd_ < 0) return false;
    if (!flush() || (durability == HostDurability::Synced && !host_sys.FlushFileBuffers(winio::handle_of(fd_)))) {
        discard();
        return false;
    }
    int h = fd_;
    fd_ = -1;
    bool moved = host_close(h) == 0 && (durability != HostDurability::Synced || mark_synced(tmp_, sizeof tmp_)) &&
                 move_into_place(tmp_, path_);
    if (!moved) host_sys.DeleteFileA(tmp_);
    tmp_[0] = '\0';
    untrack(this);
    // A synced one it was not built from may hold a book that a reader
    // never restored: beside the target now, the next writer clears it.
    if (moved && target_missing_)
        remove_stale_temporaries(winio::dir_of(path_), winio::base_of(path_).substr(0, 200), true);
    return moved;
}

void HostTextOut::discard() {
    if (fd_ >= 0) {
        host_close(fd_);
        fd_ = -1;
    }
    if (tmp_[0]) {
        host_sys.DeleteFileA(tmp_);
        tmp_[0] = '\0';
    }
    used_ = 0;
    failed_ = false;
    untrack(this);
}
