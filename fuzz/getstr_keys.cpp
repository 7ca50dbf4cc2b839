// Key streams through the line editor: any mode, any length up to the
// editor's limit, ANSI and plain callers.  The caller's buffer is exactly
// maxlen + 1 bytes on the heap, so any overrun is caught.  The second call
// may be shorter or longer than the first (bits 1-7 of byte 4), so a word
// carried by word wrap can meet a line it does not fit.
#include <algorithm>
#include <cstring>
#include <string>
#include <memory>

#include "fuzz/support/door_session.h"
#include "fuzz/support/fuzz_support.h"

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
    int lengths[2] = {data[3] % 82, (data[4] >> 1) % 82};
    bool preset = data[4] & 1;
    data += 5;
    size -= 5;
    s.term.keys(std::string(reinterpret_cast<const char*>(data), size));

    // Two calls, so a word carried by word wrap is taken up by the next;
    // with K_PRESET the second edits what the first left.
    std::string text;
    for (int call = 0; call < 2; call++) {
        int maxlen = lengths[call];
        if (call == 0) text.assign(static_cast<size_t>(maxlen), 'p');
        text.resize(std::min(text.size(), static_cast<size_t>(maxlen)));
        std::unique_ptr<char[]> buf(new char[maxlen + 1]);
        memcpy(buf.get(), text.c_str(), text.size() + 1);
        if (!preset) buf[0] = '\0';
        int n = -1;
        int code = exit_code_of([&] { n = getstr(buf.get(), maxlen, mode); });
        fuzz_check(strlen(wordwrap) < sizeof wordwrap, "carried word fits");
        fuzz_check(line_copy_sound(), "line copy within 512 bytes");
        if (code >= 0) break;  // input ended: the program would be over
        fuzz_check(n >= 0 && n <= maxlen, "result within maxlen");
        fuzz_check(strlen(buf.get()) <= static_cast<size_t>(maxlen), "line within buffer");
        text = buf.get();
    }
    return 0;
}
