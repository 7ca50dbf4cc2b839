// Small string and file routines of the door interface, and the look-up of
// a user's name in the BBS's user name file.
#include <cstdio>
#include <cstring>

#include "common/bounded.h"
#include "mylibs/bbsio.h"

// Trims and completes strings in the caller's buffer, answers questions about files through the
// host, and finds a user's name by its position in a file of fixed-length records. The look-up
// relies on session data: data_dir gives the path and name_len the record length, so both must be
// set before it. Its result is one static buffer that the next look-up overwrites.
void truncsp(char* text) {
    if (!text) return;
    // Text after the first tab goes too, not just trailing blanks: "AB\tCD" becomes "AB".
    char* tab = strchr(text, '\t');
    if (tab) *tab = '\0';
    size_t n = strlen(text);
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') n--;
    text[n] = '\0';
}

void backslash(char* path, size_t size) {
    if (!path || size == 0) return;
    size_t n = strnlen(path, size);
    // An empty path stays empty; a separator added to it would name the root directory.
    if (n == 0 || n >= size) return;
    if (!host_is_sep(path[n - 1])) append_bounded(path, size, HOST_SEP_STR);
}

void backslash(char* path) { backslash(path, 128); }

bool fexist(const char* path) { return host_find(path, nullptr, 0) == 1; }

long flength(const char* path) { return host_file_size(path); }

uint32_t ahtoul(const char* text) {
    uint32_t value = 0;
    if (!text) return 0;
    for (const char* p = text; *p && *p != ' '; p++) {
        uint32_t d = static_cast<unsigned char>(*p) | 0x20u;
        // Bit 6 marks a letter and adds 9: 'A' becomes 0x61, giving 1 + 9 = 10, while '7' stays
        // 0x37 and gives 7.
        value = value * 16u + (d & 0x0Fu) + 9u * ((d >> 6) & 1u);
    }
    return value;
}

char* username(int number) {
    static char name[26];
    copy_field(name, "UNKNOWN USER");
    if (!data_dir[0]) return name;
    if (number == 0) {
        bprintf("\ausername: called with zero usernumber\r\n");
        return name;
    }
    if (number < 0) return name;
    char path[256];
    format_bounded(path, sizeof path, "%sUSER" HOST_SEP_STR "NAME.DAT", data_dir);
    int h = nopen(path, HOST_RDONLY);
    if (h < 0) {
        bprintf("\ausername: couldn't open %s\r\n", path);
        return name;
    }
    // With name_len 25, user 3 starts at 2 * 27 = 54.
    long offset = static_cast<long>(number - 1) * (name_len + 2);
    long length = host_length(h);
    if (length < offset || host_seek(h, offset, SEEK_SET) != offset) {
        host_close(h);
        return name;
    }
    char record[25];
    long got = host_read(h, record, sizeof record);
    host_close(h);
    if (got <= 0) return name;
    // A record cut short by the end of the file holds only what was read.
    size_t len = 0;
    while (len < static_cast<size_t>(got) && record[len] != '\x03' && record[len] != '\0') len++;
    copy_prefix(name, sizeof name, record, len);
    if (!name[0]) copy_field(name, "DELETED USER");
    return name;
}
