// Reading the file an import takes its entries from: a plain text file of
// a bounded size, never followed through a link, with no NUL bytes.
#include "host/host.h"
#include "pelvadm/adm.h"
#include "pelvadm/import.h"

// Checks the path first, cheapest refusals before any reading, then collects the bytes one at a
// time. Each failure prints its own message, so the caller only passes the code on; data may hold
// part of the file then and is not to be used.
int adm_read_import_file(const char* path, std::string& data) {
    HostFileInfo fi;
    if (host_file_info(path, fi) != 0) {
        adm_error("%s: no such file", path);
        return ADM_FILE;
    }
    if (fi.link) {
        adm_error("%s: is a symbolic link; not followed", path);
        return ADM_FILE;
    }
    if (!fi.regular) {
        adm_error("%s: is not a plain file", path);
        return ADM_FILE;
    }
    if (fi.size > ADM_MAX_FILE) {
        adm_error("%s: %lld bytes, more than an import takes (%lld); not read", path, fi.size, ADM_MAX_FILE);
        return ADM_FILE;
    }
    HostTextIn in;
    if (!in.open(path)) {
        adm_error("%s: cannot be read", path);
        return ADM_FILE;
    }
    data.clear();
    for (int c; (c = in.get()) >= 0;) {
        if (c == 0) {
            adm_error("%s: holds NUL bytes: not a text file", path);
            return ADM_FILE;
        }
        data += static_cast<char>(c);
        // Checked again because the file can grow after its size was taken. Exactly ADM_MAX_FILE
        // bytes still pass.
        if (static_cast<long long>(data.size()) > ADM_MAX_FILE) {
            adm_error("%s: grew past %lld bytes while read; not taken", path, ADM_MAX_FILE);
            return ADM_FILE;
        }
    }
    // A negative get() ends the loop on a read error as well as at the end, and only failed()
    // tells them apart.
    if (in.failed()) {
        adm_error("%s: cannot be read", path);
        return ADM_FILE;
    }
    return ADM_OK;
}
