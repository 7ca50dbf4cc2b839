// The compiler stand-in's module reader (see compiled_module.h).
#include "tests/support/compiled_module.h"

#include <cstdlib>
#include <sstream>

#include "tests/support/scratch_files.h"

namespace {

// Reads a module file: a fixed first line, then keyed lines with a command and a text in hex.
// unhex turns digit pairs into bytes, and read_module sets ok only when both parts came through.
bool unhex(const std::string& h, std::string& out) {
    if (h.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < h.size(); i += 2) {
        std::string pair = h.substr(i, 2);
        char* end = nullptr;
        long v = std::strtol(pair.c_str(), &end, 16);
        // strtol stops at the first character that is not a hex digit, so "4g" is refused here.
        if (*end) return false;
        out.push_back(static_cast<char>(v));
    }
    return true;
}

}  // namespace

Module read_module(const std::string& path) {
    Module m;
    std::istringstream in(read_bytes(path));
    std::string line;
    if (!std::getline(in, line) || line != "PELVANE-BAJA-MODULE 1") return m;
    bool have_text = false;
    while (std::getline(in, line)) {
        if (line.rfind("command ", 0) == 0) m.command = line.substr(8);
        if (line.rfind("text ", 0) == 0) have_text = unhex(line.substr(5), m.text);
    }
    // An empty text is valid, an empty command is not.
    m.ok = !m.command.empty() && have_text;
    return m;
}
