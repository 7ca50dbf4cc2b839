// Door kit local console (placeholder).
#include "doorkit/od.h"

OdConsole od_console = {nullptr, nullptr};
void od_console_reset() {}
int od_printf(const char*, ...) { return 0; }
void od_repeat(char, uint8_t) {}
char od_get_answer(const char* keys) { return keys[0]; }
void od_input_str(char* b, int, unsigned char, unsigned char) { b[0] = 0; }
void od_draw_box(int, int, int, int) {}
void od_set_cursor(int, int) {}
