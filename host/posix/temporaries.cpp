// The whole-file writer's temporaries: naming, creating one under its lock,
// clearing away what killed writers left, and removing every live one when
// the program ends.
//
// A writer takes flock(LOCK_EX) on its temporary right after creating it
// and keeps it until the temporary is renamed into place or removed.  So a
// temporary whose lock can be taken belongs to no live writer: its writer
// was killed (a killed process leaves no lock).  Taking the lock, checking
// that the name still names the file locked, and unlinking it while the
// lock is held never removes a temporary that a live writer is using.
#include "host/posix/temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/bounded.h"
#include "host/host.h"
#include "host/posix/fileio.h"
#include "host/posix/folder_memo.h"

namespace hostio {
namespace {

unsigned temp_counter = 0;

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares n bytes of `name` with `want` without regard to letter case.
bool same_prefix(const char* name, const char* want, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (!name[i] || fold(name[i]) != fold(want[i])) return false;
    return true;
}

// Skips one run of decimal digits; nullptr when there is none.
const char* digits(const char* p) {
    const char* start = p;
    while (*p >= '0' && *p <= '9') p++;
    return p == start ? nullptr : p;
}

// While written a temporary ends in ".tmp"; once its bytes are synced its
// writer renames it to end in ".new": only such a one can be the whole
// file of a rename cut in two.  (A killed writer's ".tmp" may end exactly
// at a line of its kind and look whole without being so.)
const char kWriting[] = ".tmp";
const char kSynced[] = ".new";

// ".<base>.<pid>.<k>" followed by `suffix` (either, when null), letter
// case ignored.
bool is_temporary_name(const char* name, const std::string& base, const char* suffix = nullptr) {
    if (name[0] != '.' || !same_prefix(name + 1, base.c_str(), base.size())) return false;
    const char* p = name + 1 + base.size();
    if (*p++ != '.' || !(p = digits(p)) || *p++ != '.' || !(p = digits(p))) return false;
    if (strlen(p) != 4) return false;
    if (suffix) return same_prefix(p, suffix, 4);
    return same_prefix(p, kWriting, 4) || same_prefix(p, kSynced, 4);
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir == "/" ? dir + name : dir + "/" + name;
}

// Takes flock(op | LOCK_NB), carrying on after EINTR; 0 or -1 (errno).
int try_flock(int fd, int op) {
    int r;
    do {
        r = host_sys.flock(fd, op | LOCK_NB);
    } while (r < 0 && errno == EINTR);
    return r;
}

// The path still names the very file open on fd (not a link, not a new file).
bool names_file(const char* path, int fd) {
    struct stat by_fd, by_name;
    if (host_sys.fstat(fd, &by_fd) != 0 || host_sys.lstat(path, &by_name) != 0) return false;
    return by_fd.st_dev == by_name.st_dev && by_fd.st_ino == by_name.st_ino;
}

void remove_if_unheld(const std::string& path) {
    Fd fd(open_retry(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0));
    if (!fd.valid()) return;
    struct stat st;
    if (host_sys.fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (try_flock(fd.get(), LOCK_EX) != 0) return;   // a live writer holds it
    if (names_file(path.c_str(), fd.get())) unlink_entry(path);
}

// ---- registry of live writers

std::vector<HostTextOut*>& writers() {
    static std::vector<HostTextOut*>* w = new std::vector<HostTextOut*>;   // outlives static destructors
    return *w;
}
pid_t registry_pid = 0;

void discard_all_writers() {
    // A forked child that ends through exit() must not remove its parent's
    // temporaries.
    if (getpid() != registry_pid) {
        writers().clear();
        return;
    }
    while (!writers().empty()) writers().back()->discard();   // discard unregisters
}

}  // namespace

void sync_dir(const std::string& dir) {
    Fd d(open_retry(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (d.valid()) host_sys.fsync(d.get());
}

std::string temp_base(const std::string& target) { return base_of(target).substr(0, 200); }

void remove_stale_temporaries(const std::string& target, bool keep_synced) {
    const std::string dir = dir_of(target), base = temp_base(target);
    std::vector<std::string> found;
    list_names(dir, [&](const char* n) {
        if (is_temporary_name(n, base, keep_synced ? kWriting : nullptr)) found.push_back(n);
    });
    for (const std::string& name : found) remove_if_unheld(join(dir, name));
}

// Candidates are held (locked) while they are compared, so no writer can
// start on one and no cleaner remove it meanwhile.
struct Candidate {
    std::string path;
    Fd fd;
    struct timespec written;
    bool dead = false;   // its lock taken here: no live writer's
};

bool newer(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The dead writers' temporaries older than the one put in place go
// first: should this rename be lost in a crash as well, a later restore
// finds only the newest, never an older book.
void remove_older(std::vector<Candidate>& found, const Candidate& best) {
    for (Candidate& c : found)
        if (&c != &best && c.dead && newer(best.written, c.written) && names_file(c.path.c_str(), c.fd.get()))
            unlink_entry(c.path);
}

bool restore_replaced(const std::string& target, bool (*whole)(const char*)) {
    const std::string dir = dir_of(target), base = temp_base(target);
    std::vector<Candidate> found;
    list_names(dir, [&](const char* n) {
        if (is_temporary_name(n, base, kSynced)) found.push_back(Candidate{join(dir, n), Fd(), {}, false});
    });
    Candidate* best = nullptr;
    for (Candidate& c : found) {
        c.fd = Fd(open_retry(c.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0));
        struct stat st;
        // A second name makes it a file someone else also reaches: never
        // the book's.
        if (!c.fd.valid() || host_sys.fstat(c.fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) continue;
        if (try_flock(c.fd.get(), LOCK_EX) != 0) continue;   // a live writer's
        c.dead = true;
        c.written = st.st_mtim;
        if (st.st_size == 0 || !whole(c.path.c_str())) continue;
        if (!best || newer(c.written, best->written)) best = &c;
    }
    if (!best || !names_file(best->path.c_str(), best->fd.get())) return false;
    remove_older(found, *best);
    // Only while the target is still missing: a writer that put a new file
    // there meanwhile wins.  (Writers of a book hold its book lock, as the
    // readers that restore one do.)
    struct stat st;
    if (host_sys.lstat(target.c_str(), &st) == 0) return false;
    if (rename_entry(best->path, target) != 0) return false;
    sync_dir(dir);
    return true;
}

int create_temporary(const std::string& target, char* tmp, size_t tmpsz) {
    const std::string dir = dir_of(target), base = temp_base(target);
    for (int attempt = 0; attempt < 100; attempt++) {
        char suffix[48];
        format_bounded(suffix, sizeof suffix, ".%ld.%u%s", static_cast<long>(getpid()), temp_counter++, kWriting);
        if (!host_copy_out(join(dir, "." + base + suffix), tmp, tmpsz)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        Fd fd(open_retry(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
        if (!fd.valid()) {
            if (errno == EEXIST) continue;
            tmp[0] = '\0';
            return -1;
        }
        note_created(tmp);
        // A cleaner may have found the new file before its lock was taken;
        // then that cleaner removes it and this writer takes another name.
        // A file system without flock leaves the temporary unlocked, and
        // no cleaner can lock it either.
        if (try_flock(fd.get(), LOCK_EX) != 0 && errno == EWOULDBLOCK) continue;
        if (!names_file(tmp, fd.get())) continue;
        return fd.release();
    }
    tmp[0] = '\0';
    errno = EEXIST;
    return -1;
}

bool mark_synced(char* tmp, size_t tmpsz) {
    std::string synced = tmp;
    if (synced.size() < 4) return false;
    synced.replace(synced.size() - 4, 4, kSynced);
    if (synced.size() + 1 > tmpsz || rename_entry(tmp, synced) != 0) return false;
    copy_bounded(tmp, tmpsz, synced.c_str());
    return true;
}

void register_writer(HostTextOut* writer) {
    std::vector<HostTextOut*>& w = writers();
    if (std::find(w.begin(), w.end(), writer) != w.end()) return;
    if (getpid() != registry_pid) {
        w.clear();   // entries inherited through fork are not ours
        registry_pid = getpid();
    }
    w.push_back(writer);
    host_atexit(discard_all_writers);
}

void unregister_writer(HostTextOut* writer) {
    std::vector<HostTextOut*>& w = writers();
    w.erase(std::remove(w.begin(), w.end(), writer), w.end());
}

}  // namespace hostio

bool host_is_temporary_of(const char* name, const char* target) {
    return name && target && hostio::is_temporary_name(name, hostio::temp_base(target));
}
