// pelvadm check's readers of a network file system's mount: the mount
// table (/proc/self/mountinfo), then a FUSE client's arguments and its log
// through the settings check.  Input parts: the mount table, the path
// looked up, the client's arguments (one a line), its log.
// Checks: a mount found is one whose point is a whole-component prefix of
// the path; every missing setting is told in words.
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "host/posix/mounts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = fuzz_parts(data, size, 4);
    const std::string& path = parts[1];
    hostmounts::Mount m;
    if (!hostmounts::mount_of(parts[0], path, m)) return 0;
    bool prefix = path.compare(0, m.point.size(), m.point) == 0 &&
                  (m.point == "/" || path.size() == m.point.size() || path[m.point.size()] == '/');
    fuzz_check(prefix, "the mount's point is a whole-component prefix of the path");
    std::vector<std::string> args;
    for (size_t at = 0; at < parts[2].size();) {
        size_t end = parts[2].find('\n', at);
        if (end == std::string::npos) end = parts[2].size();
        args.push_back(parts[2].substr(at, end - at));
        at = end + 1;
    }
    for (const std::string& told : hostmounts::missing_settings(m, args, parts[3]))
        fuzz_check(!told.empty(), "a missing setting is told");
    hostmounts::knows_settings(m);
    return 0;
}
