// Whole text files: the writer builds the new file in a hidden temporary
// beside the target and renames it into place only once every byte is
// written and synced, so a full disk or a crash never leaves a half file
// where the old one was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/bounded.h"
#include "host/posix/fileio.h"
#include "host/posix/folder_memo.h"
#include "host/posix/temporaries.h"
#include "host/host.h"

bool host_restore_replaced(const char* path, bool (*whole)(const char*)) {
    if (!path || !*path || !whole) return false;
    std::string real;
    if (hostio::resolve_or_new(path, hostio::Want::Any, false, false, real)) return false;
    return hostio::restore_replaced(real, whole);
}

bool host_text_keep(const char* path) {
    if (!path || !*path) return false;
    // The name as written first: one status call tells a plain file there.
    std::string real = hostio::resolve_as_written(path);
    struct stat st;
    if (host_sys.lstat(real.c_str(), &st) != 0) {
        if (!hostio::resolve_existing(path, hostio::Want::Regular, true, real)) return false;
        if (host_sys.lstat(real.c_str(), &st) != 0) return false;
    }
    if (!S_ISREG(st.st_mode)) return false;
    hostio::remove_stale_temporaries(real);
    return true;
}

HostTextOut::~HostTextOut() { discard(); }

bool HostTextOut::open(const char* path) { return open_as(path, false); }

// One look-up names the target: host_bbs_name's would be the same look-up
// made once more, a round trip per call on a shared volume.
bool HostTextOut::open_bbs(const char* path) { return open_as(path, true); }

bool HostTextOut::open_as(const char* path, bool bbs_name) {
    discard();
    if (!path || !*path) return false;
    std::string real;
    struct stat st;
    // As host_bbs_name looks: a regular file in any case, else a new name
    // in lower case.
    bool existed = bbs_name ? hostio::resolve_or_new(path, hostio::Want::Regular, false, true, real)
                            : hostio::resolve_or_new(path, hostio::Want::Any, false, false, real);
    // A target that is a symbolic link is replaced as a link: the new file
    // takes the link's place and nothing is written where it pointed (it
    // may be another caller's book, or a file outside the tree).
    // One status call serves both questions: not a link, then lstat's
    // status is the file's own.  A target not found needs neither answer.
    bool seen = existed && host_sys.lstat(real.c_str(), &st) == 0;
    if (seen && S_ISLNK(st.st_mode)) {
        existed = false;
    } else if (existed && (!seen || !S_ISREG(st.st_mode))) {
        return false;   // a directory or a device, or gone meanwhile
    }
    if (!host_copy_out(real, path_, sizeof path_)) return false;

    // What killed writers of this file left goes first: temporaries never
    // pile up, and a live writer's is never touched.  While the target is
    // missing they stay until this writer's file is in place: one may be
    // the whole file of a rename cut in two, and this writer may fail.
    if (existed) hostio::remove_stale_temporaries(real);
    target_missing_ = !existed;
    int fd = hostio::create_temporary(real, tmp_, sizeof tmp_);
    if (fd >= 0) {
        fd_ = fd;
        failed_ = false;
        used_ = 0;
        hostio::register_writer(this);
        // The replacement keeps the old file's permissions: a private file
        // must not become readable by others on rewrite.
        if (existed && host_sys.fchmod(fd_, st.st_mode & 07777) != 0) {
            discard();
            return false;
        }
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
    long n = hostio::write_full(fd_, buf_, want);
    if (n < 0 || static_cast<size_t>(n) != want) failed_ = true;
    return !failed_;
}

bool HostTextOut::commit(HostDurability durability) {
    if (fd_ < 0) return false;
    if (!flush()) {
        discard();
        return false;
    }
    const bool synced = durability == HostDurability::Synced;
    int r = 0;
    while (synced && (r = host_sys.fsync(fd_)) < 0 && errno == EINTR) {
    }
    if (r != 0 || (synced && !hostio::mark_synced(tmp_, sizeof tmp_))) {
        discard();
        return false;
    }
    // The temporary stays locked until it has its final name: a second
    // descriptor keeps the lock while the first one's close is checked
    // (a file system may report a late write error only there).
    hostio::Fd keep(fcntl(fd_, F_DUPFD_CLOEXEC, 0));
    int fd = fd_;
    fd_ = -1;
    bool placed = keep.valid() && host_sys.close(fd) == 0 && hostio::rename_entry(tmp_, path_) == 0;
    if (!keep.valid()) host_sys.close(fd);
    if (!placed) hostio::unlink_entry(tmp_);
    tmp_[0] = '\0';
    hostio::unregister_writer(this);
    if (!placed) return false;
    if (synced) hostio::sync_dir(hostio::dir_of(path_));
    // A synced one it was not built from may hold a book that a reader
    // never restored: beside the target now, the next writer clears it.
    if (target_missing_) hostio::remove_stale_temporaries(path_, true);
    return true;
}

void HostTextOut::discard() {
    // Removed while still locked, so no cleaner can mistake it for a
    // killed writer's in between.
    if (tmp_[0]) {
        hostio::unlink_entry(tmp_);
        tmp_[0] = '\0';
    }
    if (fd_ >= 0) {
        host_sys.close(fd_);
        fd_ = -1;
    }
    hostio::unregister_writer(this);
    used_ = 0;
    failed_ = false;
}
