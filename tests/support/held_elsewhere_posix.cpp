// A second process holding a file open (see held_elsewhere.h).
#include "tests/support/held_elsewhere.h"

#include <sys/wait.h>
#include <unistd.h>

// Forks a child that opens the file, reports the outcome as one byte and then blocks on the
// release pipe. The constructor waits for that byte, so held_ is settled on return; the destructor
// closes the pipe, which ends the child, and reaps it.
HeldElsewhere::HeldElsewhere(const std::string& path, int access, HostShare share) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    pid_t pid = fork();
    pid_ = pid;
    if (pid == 0) {
        close(ready[0]);
        // Otherwise the child's own copy would keep its read from ever ending.
        close(release_[1]);
        int h = host_open(path.c_str(), access, share);
        char c = h >= 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        while (read(release_[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release_[0]);
    char c = 'n';
    held_ = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
}

HeldElsewhere::~HeldElsewhere() {
    close(release_[1]);
    if (pid_ > 0) waitpid(static_cast<pid_t>(pid_), nullptr, 0);
}
