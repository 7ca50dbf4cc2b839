// Key streams through getkeys and getkey: a key set and a signed maximum
// from the input, ANSI and plain callers.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz/support/door_session.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    FuzzSession s(data[0] & 1 ? UM_ANSI | UM_COLOR : 0, 24);
    int16_t max = static_cast<int16_t>(data[1] | (data[2] << 8));
    size_t setlen = data[3] % 18;
    data += 4;
    size -= 4;
    if (setlen > size) setlen = size;
    std::string set(reinterpret_cast<const char*>(data), setlen);
    set.erase(std::remove(set.begin(), set.end(), '\0'), set.end());
    s.term.keys(std::string(reinterpret_cast<const char*>(data + setlen), size - setlen));

    for (;;) {
        std::string keys = set;
        int r = 0;
        // Each new question starts after the caller's Ctrl-C was dealt with,
        // as the door's menu loop does.
        aborted = 0;
        int code = exit_code_of([&] { r = getkeys(&keys[0], max); });
        if (code >= 0) break;
        if (r & 0x8000) {
            int n = r & 0x7fff;
            fuzz_check(max > 0 && n >= 1 && n <= max, "number within 1..max");
        } else if (r != 0) {
            fuzz_check(strchr(keys.c_str(), r) != nullptr, "key from the set");
        }
    }
    return 0;
}
