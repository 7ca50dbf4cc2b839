// Door kit configuration reader (placeholder).
#include "doorkit/od.h"

void option_config() {}
uint16_t get_config_unsigned(const char*) { return 0; }
uint32_t get_config_ulong(const char*) { return 0; }
uint16_t get_config_hex(const char*) { return 0; }
unsigned get_next_time(const char**) { return 0; }
int is_true(const char*) { return 0; }
uint8_t od_colour_config(const char*) { return 7; }
