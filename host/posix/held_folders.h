// Internal to the host layer: folders held open while a HostFolderHold
// lives, and the translation of a path inside one into a name relative to
// it.  On a shared volume a call by path checks every folder on its way
// down from the mount point with the server; a call relative to an open
// folder checks only what lies below that folder.
#pragma once

#include <fcntl.h>

#include <cerrno>
#include <string>

namespace hostio {

// Where a path call is made from: an open folder and the rest of the path
// (".", when the path names the folder itself), or AT_FDCWD and the path.
struct At {
    int dirfd;
    const char* rel;
};

// The innermost held folder that path lies in.  rel points into path.
At at(const char* path);

// While a hold lives: opens the existing folder at path (links followed),
// keeps it, and gives its real path; false (nothing kept) when there is no
// hold, the folder cannot be opened or its real path cannot be told.
bool hold_folder(const std::string& path, std::string& real);

// Lets go of the held folder open on dirfd: a folder removed or replaced
// on the server answers ESTALE from then on, and its path is used again.
void release_folder(int dirfd);

// call(dirfd, rel) from the held folder path lies in; once more by the
// whole path when the server no longer knows that folder.
template <typename Call>
auto from_held(const char* path, Call call) -> decltype(call(AT_FDCWD, path)) {
    At a = at(path);
    auto r = call(a.dirfd, a.rel);
    if (r < 0 && errno == ESTALE && a.dirfd != AT_FDCWD) {
        release_folder(a.dirfd);
        r = call(AT_FDCWD, path);
    }
    return r;
}

}  // namespace hostio
