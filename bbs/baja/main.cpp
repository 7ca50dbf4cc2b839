// baja: the BBS stand-in's module compiler.
//
//   baja <script>          e.g.  baja /bbs/exec/pelv3.src
//
// Reads a script the door wrote (see script.cpp for what is accepted) and
// writes the compiled module beside it: the name with its ".src" extension
// replaced by ".bin" (".SRC" by ".BIN"; any other name gets ".bin" added).
// The module is a small text file, LF line ends, of exactly four lines:
//
//   PELVANE-BAJA-MODULE 1
//   command <print | MAIL_SEND_NETMAIL | MAIL_SEND_NETFILE>
//   text <hex>
//   shown <readable>
//
// `command` is what the BBS runs.  `text` is the decoded string of the
// script: for print the text shown to the caller, for the mail commands the
// typed-ahead text that answers the address prompt (the address and its
// CR).  It is written as two lower-case hexadecimal digits per byte, so any
// byte survives; `shown` is the same text for people, with \\, \r, \n and
// \xHH for a backslash and bytes outside printable ASCII.  A reader uses
// `command` and `text` and ignores `shown`.
//
// Exit status: 0 compiled; 1 the script was rejected; 2 bad command line or
// a file that cannot be read or written.  Messages go to standard output:
// the door discards it, and its standard error is the caller's terminal.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "bbs/baja/script.h"

namespace {

const long MAX_SCRIPT = 64 * 1024;

// A script just renamed into place on a shared file system may look
// missing for a moment: the open is tried again briefly.
FILE* open_script(const char* path) {
    FILE* f = std::fopen(path, "rb");
    for (int wait_ms = 10; !f && errno == ENOENT && wait_ms <= 40; wait_ms *= 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
        f = std::fopen(path, "rb");
    }
    return f;
}

bool read_file(const char* path, std::string& out) {
    FILE* f = open_script(path);
    if (!f) return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        out.append(buf, n);
        if (out.size() > static_cast<size_t>(MAX_SCRIPT)) break;
    }
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

std::string module_path(const std::string& src) {
    size_t n = src.size();
    if (n >= 4 && src.compare(n - 4, 4, ".src") == 0) return src.substr(0, n - 4) + ".bin";
    if (n >= 4 && src.compare(n - 4, 4, ".SRC") == 0) return src.substr(0, n - 4) + ".BIN";
    return src + ".bin";
}

std::string hex_of(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : text) {
        h.push_back(digits[c >> 4]);
        h.push_back(digits[c & 15]);
    }
    return h;
}

std::string readable(const std::string& text) {
    std::string r;
    for (unsigned char c : text) {
        char buf[8];
        if (c == '\\') r += "\\\\";
        else if (c == '\r') r += "\\r";
        else if (c == '\n') r += "\\n";
        else if (c < 0x20 || c >= 0x7f) {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            r += buf;
        } else r.push_back(static_cast<char>(c));
    }
    return r;
}

// Written under a temporary name and renamed, so a reader never sees half
// a module.
bool write_module(const std::string& path, const CompiledScript& s) {
    std::string body = "PELVANE-BAJA-MODULE 1\ncommand " + s.command + "\ntext " + hex_of(s.text) + "\nshown " +
                       readable(s.text) + "\n";
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(body.data(), 1, body.size(), f) == body.size();
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: baja <script>\n");
        return 2;
    }
    std::string source;
    if (!read_file(argv[1], source)) {
        std::printf("baja: cannot read %s\n", argv[1]);
        return 2;
    }
    if (source.size() > static_cast<size_t>(MAX_SCRIPT)) {
        std::printf("%s: too long for a script\n", argv[1]);
        return 1;
    }
    CompiledScript compiled;
    std::string error;
    if (!compile_script(source, compiled, error)) {
        std::printf("%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::string out = module_path(argv[1]);
    if (!write_module(out, compiled)) {
        std::printf("baja: cannot write %s\n", out.c_str());
        return 2;
    }
    std::printf("%s -> %s\n", argv[1], out.c_str());
    return 0;
}
