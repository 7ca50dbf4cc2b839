// Key streams through the line editor: any mode, any length up to the
// editor's limit, ANSI and plain callers.  The caller's buffer is exactly
// maxlen + 1 bytes on the heap, so any overrun is caught.
#include <cstring>
#include <memory>

#include "fuzz/kit/door_session.h"
#include "fuzz/kit/fuzzkit.h"

namespace {
void quiet_screen() { bputs("[screen]\r\n"); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    static const uint8_t kMisc[] = {0, UM_ANSI, UM_ANSI | UM_COLOR};
    FuzzSession s(kMisc[data[0] % 3], 24);
    hotkey_screens.whos_online = quiet_screen;
    hotkey_screens.nodemsg = quiet_screen;
    ctrl_dir[0] = '/';  // hot keys live
    uint16_t mode = static_cast<uint16_t>(data[1] | (data[2] << 8));
    mode &= static_cast<uint16_t>(~K_INEDITOR);
    int maxlen = data[3] % 82;
    bool preset = data[4] & 1;
    data += 5;
    size -= 5;

    std::unique_ptr<char[]> buf(new char[maxlen + 1]);
    memset(buf.get(), 'p', maxlen);
    buf[maxlen] = '\0';
    if (!preset) buf[0] = '\0';
    s.term.keys(std::string(reinterpret_cast<const char*>(data), size));

    // Two calls, so a word carried by word wrap is taken up by the next.
    for (int call = 0; call < 2; call++) {
        int n = -1;
        int code = exit_code_of([&] { n = getstr(buf.get(), maxlen, mode); });
        fuzz_check(strlen(wordwrap) < sizeof wordwrap, "carried word fits");
        fuzz_check(line_copy_sound(), "line copy within 512 bytes");
        if (code >= 0) break;  // input ended: the program would be over
        fuzz_check(n >= 0 && n <= maxlen, "result within maxlen");
        fuzz_check(strlen(buf.get()) <= static_cast<size_t>(maxlen), "line within buffer");
    }
    return 0;
}
