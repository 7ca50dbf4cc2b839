// Reading the file an import takes its entries from: a plain text file of
// a bounded size, never followed through a link, with no NUL bytes; a
// byte-order mark is passed over, and UTF-16 with one is read as UTF-8.
#include "host/host.h"
#include "pelvadm/adm.h"
#include "pelvadm/import.h"

namespace {

void put_utf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A file in UTF-16 with its byte-order mark (a spreadsheet's "Unicode
// text") turned into UTF-8; false when it is not one.  A lone surrogate
// becomes U+FFFD, which the entry's check then names.
bool from_utf16(std::string& data) {
    if (data.size() < 2) return false;
    unsigned char a = static_cast<unsigned char>(data[0]), b = static_cast<unsigned char>(data[1]);
    bool little = a == 0xFF && b == 0xFE, big = a == 0xFE && b == 0xFF;
    if (!little && !big) return false;
    std::string out;
    out.reserve(data.size());
    auto unit = [&](size_t i) -> unsigned long {
        unsigned long x = static_cast<unsigned char>(data[i]), y = static_cast<unsigned char>(data[i + 1]);
        return little ? x | (y << 8) : (x << 8) | y;
    };
    for (size_t i = 2; i + 1 < data.size(); i += 2) {
        unsigned long u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < data.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
            put_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00));
            i += 2;
        } else {
            put_utf8(out, (u >= 0xD800 && u < 0xE000) ? 0xFFFD : u);
        }
    }
    data.swap(out);
    return true;
}

}  // namespace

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
    data.reserve(static_cast<size_t>(fi.size));
    for (int c; (c = in.get()) >= 0;) {
        data += static_cast<char>(c);
        if (static_cast<long long>(data.size()) > ADM_MAX_FILE) {
            adm_error("%s: grew past %lld bytes while read; not taken", path, ADM_MAX_FILE);
            return ADM_FILE;
        }
    }
    if (in.failed()) {
        adm_error("%s: cannot be read", path);
        return ADM_FILE;
    }
    if (!from_utf16(data) && data.find('\0') != std::string::npos) {
        adm_error("%s: holds NUL bytes: not a text file", path);
        return ADM_FILE;
    }
    if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);   // a UTF-8 byte-order mark
    return ADM_OK;
}
