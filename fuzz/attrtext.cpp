// Attribute-code text through bputs, bstrlen and stripattr, for ANSI,
// monochrome and plain callers.
#include <cstring>
#include <vector>

#include "fuzz/support/door_session.h"
#include "fuzz/support/fuzz_support.h"

namespace {
void quiet_screen() {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Byte 0 picks the caller's flags (4 % 3 = 1 gives UM_ANSI), byte 1 is passed on signed (0xFF
    // becomes -1), and two bytes alone leave an empty text.
    if (size < 2) return 0;
    static const uint8_t kMisc[] = {0, UM_ANSI, UM_ANSI | UM_COLOR};
    FuzzSession s(kMisc[data[0] % 3], static_cast<int8_t>(data[1]));
    hotkey_screens.whos_online = quiet_screen;
    hotkey_screens.nodemsg = quiet_screen;
    s.term.end_of_input_when_empty(false);
    s.term.keys(std::string(64, ' '));  // answers for pause prompts

    std::vector<char> text(data + 2, data + size);
    // A NUL within the input ends the text early, so the lengths below come from strlen, not size.
    text.push_back('\0');
    exit_code_of([&] { bputs(text.data()); });
    fuzz_check(line_copy_sound(), "line copy within 512 bytes");

    size_t len = strlen(text.data());
    fuzz_check(bstrlen(text.data()) <= len, "visible length within the text");
    // Works on the buffer in place, so len must be measured before this call.
    uint8_t codes = stripattr(text.data());
    size_t after = strlen(text.data());
    fuzz_check(after <= len, "stripattr never lengthens");
    // The difference is unsigned: a longer result would wrap to a huge value.
    fuzz_check(len - after <= 2u * 256u * 256u, "stripattr drops whole codes");
    (void)codes;
    return 0;
}
