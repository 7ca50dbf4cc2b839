// The configuration file through the door kit's reader and the door's
// keyword handler, as the door reads it at start-up.
//
// Input: the file's bytes.
#include <cstring>

#include "common/bounded.h"
#include "doorkit/kit.h"
#include "fuzz/support/door_session.h"
#include "fuzz/support/fuzz_support.h"
#include "pelvane/pelvane.h"

namespace {

const std::string kDir = "cfgdoor/";

// A value as the reader hands it on: nothing from a CR, LF or ';' on, no
// blank or tab in front.
void check_value(const TextSetting& s) {
    fuzz_check(field_sound(s.field, s.size), s.key);
    fuzz_check(strpbrk(s.field, "\r\n;") == nullptr, "a value ends before CR, LF and ';'");
    fuzz_check(s.field[0] != ' ' && s.field[0] != '\t', "a value starts after the blanks");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSession s(0, 24);
    fuzz_write(kDir + "PELVANE.CFG", data, size);
    FuzzInDir in_dir(fuzz_dir() + kDir);

    kit_reset();
    pelvane_settings_defaults();
    copy_field(configfile, (fuzz_dir() + kDir + "PELVANE.CFG").c_str());
    kit_control.kit_config_filename = configfile;
    kit_control.kit_force_local = true;
    kit_control.kit_nolog = true;
    kit_control.kit_config_file = option_config;
    kit_control.kit_config_function = MyConfig;
    kit_init();

    fuzz_check(kit_state.initialised && !kit_state.reader_guard, "the kit starts once the file is read");
    for (const TextSetting& v : kTextSettings)
        if (!v.kit) check_value(v);
    fuzz_check(realnames == 0 || realnames == 'Y' || realnames == 'N', "real names: Y, N or unset");

    FUZZ_FIELD(kit_control.kit_prog_name);
    FUZZ_FIELD(kit_control.sysop_name);
    FUZZ_FIELD(kit_control.system_name);
    FUZZ_FIELD(kit_control.info_path);
    FUZZ_FIELD(kit_control.kit_logfile_name);
    FUZZ_FIELD(kit_control.kit_swapping_path);
    FUZZ_FIELD(kit_control.kit_custom_file);
    FUZZ_FIELD(kit_control.kit_personality);
    FUZZ_FIELD(kit_control.kit_door_dir);
    fuzz_check(kit_control.kit_custom_line_count <= sizeof kit_control.kit_custom_line, "custom lines within the table");
    for (uint8_t i = 0; i < kit_control.kit_custom_line_count; i++)
        fuzz_check(kit_control.kit_custom_line[i] < KIT_CL_COUNT, "a custom line of a known type");
    kit_reset();
    return 0;
}
