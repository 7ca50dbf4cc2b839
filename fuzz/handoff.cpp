// Addresses from the book (or typed) and the internet option through the
// mail hand-off: the script written must be exactly one of its three forms,
// as the compiler stand-in reads it, carrying the address as data only.
//
// Input: byte 0: bit 0 the mode word is FILE (else EMAIL), bit 1 in lower
// case; then parts separated by kFuzzSeparator: the address (up to 74
// bytes, as a book line holds it), the internet option (up to 24).
#include <string>

#include "bbs/baja/script.h"
#include "common/bounded.h"
#include "fuzz/support/door_session.h"
#include "fuzz/support/fuzz_support.h"
#include "pelvane/pelvane.h"

namespace {

const std::string kExec = "exec/";

// A line of a book file or of the configuration: no NUL, CR, LF or Ctrl-Z.
std::string line_of(const std::string& part, size_t max) {
    std::string t;
    for (char c : part)
        if (c != '\0' && c != '\r' && c != '\n' && c != '\x1a' && t.size() < max) t += c;
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<std::string> parts = fuzz_parts(data + 1, size - 1, 2);
    std::string address = line_of(parts[0], 74);
    std::string option = line_of(parts[1], 24);
    std::string mode = data[0] & 1 ? "FILE" : "EMAIL";
    if (data[0] & 2)
        for (char& c : mode) c = static_cast<char>(c - 'A' + 'a');

    FuzzSession s(UM_ANSI | UM_COLOR, 24);
    pelvane_settings_defaults();
    node_num = 3;
    s.term.keys(std::string(8, ' '));
    fuzz_remove(kExec + "pelv3.src");
    fuzz_write(kExec + ".keep", "");
    std::string exec = fuzz_dir() + kExec;
    // No compiler in the folder: the script is written, nothing is run.
    int code = exit_code_of([&] { send(address.c_str(), exec.c_str(), option.c_str(), mode.c_str()); });
    fuzz_check(code == -1, "the hand-off returns");

    std::string source;
    fuzz_check(fuzz_read(kExec + "pelv3.src", &source), "the script is written");
    CompiledScript got;
    std::string error;
    fuzz_check(compile_script(source, got, error), "the script is one of its forms");

    bool quit = book_compare(address.c_str(), "QUIT") == 0;
    // NONE, SUUCP, and an option naming nothing (empty or only blanks).
    bool plain_option = book_compare(option.c_str(), "NONE") == 0 || book_compare(option.c_str(), "SUUCP") == 0 ||
                        option.find_first_not_of(" \t") == std::string::npos;
    size_t at = address.find('@');
    size_t dot = address.rfind('.');
    bool to_internet = address.find(':') == std::string::npos && at != std::string::npos && dot != std::string::npos &&
                    dot > at;
    if (quit) {
        fuzz_check(got.command == "print", "QUIT prints that no mail is sent");
    } else if (!plain_option && to_internet) {
        fuzz_check(got.command == "MAIL_SEND_NETMAIL", "internet mail goes as NetMail");
        fuzz_check(got.text == address + " @" + option + "\r", "the gateway form carries address and gateway");
    } else {
        bool file = mode == "FILE" || mode == "file";
        fuzz_check(got.command == (file ? "MAIL_SEND_NETFILE" : "MAIL_SEND_NETMAIL"), "the mode word picks the command");
        fuzz_check(got.text == address + "\r", "the plain form carries the address");
    }
    return 0;
}
