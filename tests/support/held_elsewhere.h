// Another holder of a file opened with a sharing mode (as the BBS or
// another node's door would), until the object goes.  On POSIX it is a
// second process, since flock-based sharing modes bind open files, not
// processes; on Windows sharing modes bind every handle, so a second
// handle in this process is a holder like any other.
#pragma once

#include <string>

#include "host/host.h"

class HeldElsewhere {
public:
    HeldElsewhere(const std::string& path, int access, HostShare share);
    ~HeldElsewhere();
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;
    bool held() const { return held_; }

private:
    long pid_ = -1;           // the holding process (POSIX)
    int release_[2] = {-1, -1};
    int handle_ = -1;         // the holding handle (Windows)
    bool held_ = false;
};
