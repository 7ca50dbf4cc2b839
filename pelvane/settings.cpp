// The door's settings and its keyword handler (placeholder).
#include "pelvane/pelvane.h"

char internet[25];
char timezones[15];
char c_sen[25], c_ndt[25], c_bord[25], c_head[25], c_num[25];
char c_adds[25], c_input[25], c_info[25], c_empt[25];
char int_add[50], fido_add[25], qwk_add[25];
char realnames;
void pelvane_settings_defaults() {}
void MyConfig(char*, char*) {}
