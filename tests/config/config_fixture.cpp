// Helpers of the configuration reader tests (see config_fixture.h).
#include "tests/config/config_fixture.h"

#include "common/bounded.h"

namespace {
char path_buf[512];
}

std::vector<std::pair<std::string, std::string>> handed;

void record_handler(char* keyword, char* value) { handed.emplace_back(keyword, value); }

void reset_door_and_kit() {
    kit_control_reset();
    kit_state = KitState{};
    pelvane_settings_defaults();
    handed.clear();
}

void run_reader(const std::string& path, void (*handler)(char*, char*)) {
    copy_field(path_buf, path.c_str());
    kit_control.kit_config_filename = path_buf;
    kit_control.kit_config_file = option_config;
    kit_control.kit_config_function = handler;
    option_config();
}

ConfigFile::ConfigFile(const std::string& bytes, void (*handler)(char*, char*)) {
    write_bytes(dir_ / "PELVANE.CFG", bytes);
    run_reader(dir_ / "PELVANE.CFG", handler);
}
