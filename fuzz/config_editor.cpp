// The configuration file through the configuration editor: read by line
// position, left without saving (the file must stay as it was), then edited
// with keys from the input and saved, and read once more (the settings saved
// are the settings read back).
//
// Input: parts separated by kFuzzSeparator: the file, then the keys typed
// at the editor's menus before the final Q and Y.
#include <cstring>

#include "common/bounded.h"
#include "doorkit/kit.h"
#include "fuzz/support/door_session.h"
#include "fuzz/support/fuzz_support.h"
#include "pelvane/pelvane.h"
#include "pelvane/version.h"

namespace {

const std::string kRel = "cfgedit/PELVANE.CFG";

// The console's keys for one run; the output is only counted.
std::string keys;
size_t next_key = 0;
size_t shown = 0;

struct Console {
    static void out(const char*, int n) { shown += static_cast<size_t>(n); }
    static int key() { return next_key < keys.size() ? static_cast<unsigned char>(keys[next_key++]) : -1; }
};

using Settings = std::vector<std::string>;   // the text settings, then RealNames

Settings run(const std::string& script) {
    kit_control_reset();
    kit_state = KitState{};
    copy_field(kit_control.kit_prog_name, PELV_PROGRAM_NAME);
    copy_field(configfile, (fuzz_dir() + kRel).c_str());
    kit_control.kit_config_filename = configfile;
    kit_control.kit_force_local = true;
    kit_console_reset();
    kit_console = KitConsole{Console::out, Console::key};
    keys = script;
    next_key = 0;
    Config();
    kit_console_close();
    kit_console_reset();

    Settings s;
    for (const TextSetting& f : kTextSettings) {
        fuzz_check(field_sound(f.field, f.size), f.key);
        s.emplace_back(f.field);
    }
    fuzz_check(realnames == 'Y' || realnames == 'N', "real names: Y or N");
    s.emplace_back(1, realnames);
    return s;
}

// What a save of these settings writes, but for the last line, which
// comes from the editor's own logging switch.
std::string saved_file(const Settings& s) {
    std::string text;
    for (size_t i = 0; i < std::size(kTextSettings); i++) text += std::string(kTextSettings[i].key) + " " + s[i] + "\r\n";
    text += s[kTextSettingCount] == "Y" ? "RealNames TRUE\r\n" : "RealNames FALSE\r\n";
    return text;
}

// A value as it is read back: the blanks in front of it are the
// separator's, not the value's.
Settings as_read_back(Settings s) {
    for (size_t i = 0; i < std::size(kTextSettings); i++) s[i].erase(0, s[i].find_first_not_of(" \t"));
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = fuzz_parts(data, size, 2);
    FuzzSession session(0, 24);
    fuzz_write(kRel, parts[0]);

    Settings first = run("QN");
    std::string after;
    fuzz_check(fuzz_read(kRel, &after) && after == parts[0], "leaving without saving keeps the file");

    Settings edited = run(parts[1] + "QY");
    fuzz_check(fuzz_read(kRel, &after), "the file is still there");
    bool saved = after != parts[0];
    if (saved) {
        std::string lines = saved_file(edited);
        fuzz_check(after.compare(0, lines.size(), lines) == 0, "a save writes the editor's lines");
        std::string last = after.substr(lines.size());
        fuzz_check(last == "DisableLogging\r\n" || last == ";DisableLogging\r\n", "a save ends with the logging line");
    }
    Settings again = run("QN");
    if (saved)
        fuzz_check(again == as_read_back(edited), "the settings saved are the settings read back");
    else
        fuzz_check(again == first, "an unchanged file reads the same");
    return 0;
}
