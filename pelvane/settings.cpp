// The door's own settings: their globals, the defaults that start-up sets
// before the configuration file is read, and the keyword handler that the
// kit's reader calls for every keyword line.
#include <cstring>

#include "common/bounded.h"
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

namespace {

struct TextKey {
    const char* key;
    char* field;
    size_t size;
};

// In the order the keys are compared; the first match takes the value.
const TextKey kTextKeys[] = {
    {"INTERNETOPTION", internet, sizeof internet},
    {"TIMEZONE", timezones, sizeof timezones},
    {"c_sen", c_sen, sizeof c_sen},
    {"c_ndt", c_ndt, sizeof c_ndt},
    {"c_bord", c_bord, sizeof c_bord},
    {"c_head", c_head, sizeof c_head},
    {"c_num", c_num, sizeof c_num},
    {"c_adds", c_adds, sizeof c_adds},
    {"c_input", c_input, sizeof c_input},
    {"c_info", c_info, sizeof c_info},
    {"c_empt", c_empt, sizeof c_empt},
    {"int_add", int_add, sizeof int_add},
    {"fido_add", fido_add, sizeof fido_add},
    {"qwk_add", qwk_add, sizeof qwk_add},
};

}  // namespace

// A value longer than its field is cut to fit.
void MyConfig(char* keyword, char* options) {
    for (const TextKey& k : kTextKeys)
        if (book_compare(keyword, k.key) == 0) {
            copy_bounded(k.field, k.size, options);
            return;
        }
    if (book_compare(keyword, "REALNAMES") == 0) realnames = book_compare(options, "TRUE") == 0 ? 'Y' : 'N';
}
