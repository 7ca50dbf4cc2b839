// Handing a path back into a fixed buffer (see copy_out.h).
#include "host/copy_out.h"

#include <cstring>

#include "common/bounded.h"

bool host_copy_out(const std::string& s, char* out, size_t outsz) {
    if (!out || outsz == 0) return false;
    if (s.size() >= outsz || memchr(s.data(), '\0', s.size())) {
        out[0] = '\0';
        return false;
    }
    copy_bounded(out, outsz, s.c_str());
    return true;
}
