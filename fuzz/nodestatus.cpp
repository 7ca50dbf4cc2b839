// Node records as the status lines show them: printnodedat of 15 raw bytes
// for a viewer of any level with a program table and system names from the
// input, and whos_online over a node file from the input.
//
// Input: byte 0: the viewer's level; byte 1: the node number shown;
// byte 2: bits 0-2 the number of nodes, bit 3 list the own node too, bit 4
// ANSI caller; then parts separated by kFuzzSeparator: the record's 15
// bytes (zeros added), the program names (a line each), the node file,
// the system operator's name, the guru's name.
#include <cstdlib>
#include <cstring>

#include "common/bounded.h"
#include "fuzz/support/door_session.h"
#include "fuzz/support/fuzz_tree.h"
#include "fuzz/support/fuzz_support.h"
#include "mylibs/nodeio.h"

namespace {

// A drop-file line: up to LF, CR dropped, trailing blanks trimmed.
std::string line_text(const std::string& text, size_t width) {
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\0' || c == '\x1a') break;
        if (c != '\r' && line.size() < width) line += c;
    }
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.pop_back();
    return line;
}

// The program table as start-up allocates it; given back at the end.
void make_table(const std::string& names) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < names.size() && lines.size() < 300;) {
        size_t end = names.find('\n', at);
        if (end == std::string::npos) end = names.size();
        lines.push_back(line_text(names.substr(at, end - at), 80));
        at = end + 1;
    }
    total_xtrns = static_cast<uint16_t>(lines.size());
    xtrn = lines.empty() ? nullptr : static_cast<char**>(calloc(lines.size(), sizeof(char*)));
    for (size_t i = 0; i < lines.size(); i++) xtrn[i] = strdup(lines[i].c_str());
}

void free_table() {
    for (uint16_t i = 0; i < total_xtrns; i++) free(xtrn[i]);
    free(xtrn);
    xtrn = nullptr;
    total_xtrns = 0;
}

// How many other nodes whos_online must list, and the first of them.  A
// record the file holds only in part is what the last read left of it.
int expected_listed(const std::string& file, bool sysop, uint8_t* first) {
    int count = 0;
    *first = 0;
    for (int i = 1; i <= sys_nodes; i++) {
        size_t at = static_cast<size_t>(i - 1) * NODE_RECORD_SIZE;
        if (i == node_num || file.size() <= at) continue;
        uint8_t status = static_cast<uint8_t>(file[at]);
        if (status == NODE_IN_USE || (status == NODE_QUIET && sysop)) {
            if (!*first) *first = static_cast<uint8_t>(i);
            count++;
        }
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    std::vector<std::string> parts = fuzz_parts(data + 3, size - 3, 5);
    FuzzSession s(data[2] & 16 ? UM_ANSI | UM_COLOR : 0, 24);
    fuzz_session_in_tree();
    s.term.keys(std::string(32, ' '));
    user_level = static_cast<int8_t>(data[0]);
    sys_nodes = data[2] & 7;
    bool sysop = static_cast<int>(user_level) >= static_cast<int>(sysop_level);
    copy_field(sys_op, line_text(parts[3], 40).c_str());
    copy_field(sys_guru, line_text(parts[4], 40).c_str());
    make_table(parts[1]);

    std::string raw = parts[0];
    raw.resize(NODE_RECORD_SIZE, '\0');
    NodeRecord r{};
    node_decode(reinterpret_cast<const unsigned char*>(raw.data()), &r);
    int code = exit_code_of([&] { printnodedat(data[1], &r); });
    fuzz_check(code == -1 || code == 0, "a status line ends the program only with code 0");
    const std::string& out = s.term.out;
    if (code == -1) fuzz_check(out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0, "a status line ends in CR LF");
    fuzz_check(line_copy_sound(), "line copy within 512 bytes");

    if (code == -1) {
        bbsfix::BbsTree::write_file(fuzz_tree().node_dab_path(), parts[2]);
        uint8_t first;
        int listed = expected_listed(parts[2], sysop, &first);
        lastnodemsg = 0;
        int n = -2;
        code = exit_code_of([&] { n = whos_online(data[2] & 8); });
        fuzz_check(code == -1 || code == 0, "the list ends the program only with code 0");
        if (code == -1) {
            fuzz_check(n == listed, "every other node in use is listed, and no other");
            fuzz_check(lastnodemsg == first, "the first node listed is the default target");
        }
    }
    free_table();
    fuzz_close_nodefile();
    return 0;
}
