// A second handle holding a file open (see held_elsewhere.h).
#include "tests/support/held_elsewhere.h"

HeldElsewhere::HeldElsewhere(const std::string& path, int access, HostShare share) {
    handle_ = host_open(path.c_str(), access, share);
    held_ = handle_ >= 0;
}

HeldElsewhere::~HeldElsewhere() {
    if (handle_ >= 0) host_close(handle_);
}
