// The file an export writes (-o): a regular file created or replaced, or
// standard output for "-".  A link there (even /dev/stdout), a device, a
// FIFO or a folder is refused, and so is a name the door gives one of its
// own files (a book, its .BAK, the lock file, the configuration, or a
// writer's temporary of one), in any letter case and in any folder: a
// door directory may be reached through linked folders, so the name is
// what tells.
#include <cstring>
#include <string>

#include "book/book_fields.h"
#include "book/book_lock.h"
#include "host/host.h"
#include "pelvadm/adm.h"

namespace {

constexpr char kConfigFile[] = "PELVANE.CFG";

bool same_name(const std::string& a, const char* b) {
    if (a.size() != strlen(b)) return false;
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// PV<n>.ADD or PV<n>.BAK, the lock file, the configuration.
bool kept_name(const std::string& name) {
    if (same_name(name, BOOK_LOCK_FILE) || same_name(name, kConfigFile)) return true;
    if (name.size() > 4 && same_name(name.substr(name.size() - 4), ".BAK"))
        return book_user_of((name.substr(0, name.size() - 4) + ".ADD").c_str()) > 0;
    return book_user_of(name.c_str()) > 0;
}

// The kept file a temporary ".<kept>.<pid>.<k>.tmp|.new" stands for, or "".
std::string temporary_for(const std::string& name) {
    if (name.size() < 2 || name[0] != '.') return "";
    for (size_t dot = name.find('.', 1); dot != std::string::npos; dot = name.find('.', dot + 1)) {
        std::string target = name.substr(1, dot - 1);
        if (kept_name(target) && host_is_temporary_of(name.c_str(), target.c_str())) return target;
    }
    return "";
}

}  // namespace

bool adm_is_stdout(const char* given) { return given && strcmp(given, "-") == 0; }

namespace {

bool refused_name(const char* given, const char* path) {
    const char* sep = host_last_sep(path);
    std::string name = sep ? sep + 1 : path;
    std::string stands_for = temporary_for(name);
    if (!kept_name(name) && stands_for.empty()) return false;
    adm_error("%s: the door keeps a file of that name (%s); choose another name", given,
              stands_for.empty() ? name.c_str() : stands_for.c_str());
    return true;
}

}  // namespace

int adm_output_path(const char* given, char* path, size_t size) {
    // The name as given, and as resolved (the full path follows links).
    if (refused_name(given, given)) return ADM_USAGE;
    if (host_fullpath(given, path, size) != 0) {
        adm_error("%s: cannot be written", given);
        return ADM_FILE;
    }
    if (refused_name(given, path)) return ADM_USAGE;
    HostFileInfo fi;
    if (host_file_info(given, fi) != 0) return ADM_OK;   // made anew
    const char* refused = fi.link ? "is a symbolic link" : fi.dir ? "is a folder" : !fi.regular ? "is not a plain file (a device or a FIFO)" : nullptr;
    if (refused) {
        adm_error("%s: %s; an export writes only a plain file (- for standard output)", given, refused);
        return ADM_FILE;
    }
    return ADM_OK;
}
