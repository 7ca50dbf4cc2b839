// The door's own settings: their globals, the table of keywords and fields
// that the door, the editor and pelvadm read them by, the defaults that
// start-up sets before the configuration file is read, and the keyword
// handler that the kit's reader calls for every keyword line.
#include <cstring>

#include "common/bounded.h"
#include "doorkit/kit.h"
#include "pelvane/pelvane.h"

char internet[25];
char timezones[15];
char c_sen[25], c_ndt[25], c_bord[25], c_head[25], c_num[25];
char c_adds[25], c_input[25], c_info[25], c_empt[25];
char int_add[50], fido_add[25], qwk_add[25];
char realnames;

void pelvane_settings_defaults() {
    internet[0] = '\0';
    timezones[0] = '\0';
    copy_field(c_sen, "\1g");
    copy_field(c_ndt, "\1g\1h");
    copy_field(c_bord, "\1b\1h");
    copy_field(c_head, "\1c\1h");
    copy_field(c_num, "\1w\1h");
    copy_field(c_adds, "\1m\1h");
    copy_field(c_input, "\1y\1h");
    copy_field(c_info, "\1c");
    copy_field(c_empt, "\1k\1h");
    copy_field(int_add, "Not_Available");
    copy_field(fido_add, "Not_Available");
    copy_field(qwk_add, "Not_Available");
    realnames = 0;
}

const TextSetting kTextSettings[kTextSettingCount] = {
    {"SysopName", kit_control.sysop_name, sizeof kit_control.sysop_name, true, false},
    {"SystemName", kit_control.system_name, sizeof kit_control.system_name, true, false},
    {"InternetOption", internet, sizeof internet, false, false},
    {"TimeZone", timezones, sizeof timezones, false, false},
    {"c_sen", c_sen, sizeof c_sen, false, true},
    {"c_ndt", c_ndt, sizeof c_ndt, false, true},
    {"c_bord", c_bord, sizeof c_bord, false, true},
    {"c_head", c_head, sizeof c_head, false, true},
    {"c_num", c_num, sizeof c_num, false, true},
    {"c_adds", c_adds, sizeof c_adds, false, true},
    {"c_input", c_input, sizeof c_input, false, true},
    {"c_info", c_info, sizeof c_info, false, true},
    {"c_empt", c_empt, sizeof c_empt, false, true},
    {"int_add", int_add, sizeof int_add, false, false},
    {"fido_add", fido_add, sizeof fido_add, false, false},
    {"qwk_add", qwk_add, sizeof qwk_add, false, false},
};

// A value longer than its field is cut to fit.
void MyConfig(char* keyword, char* options) {
    for (const TextSetting& k : kTextSettings)
        if (!k.kit && book_compare(keyword, k.key) == 0) {
            copy_bounded(k.field, k.size, options);
            return;
        }
    if (book_compare(keyword, "REALNAMES") == 0) realnames = book_compare(options, "TRUE") == 0 ? 'Y' : 'N';
}
