// The user name file through username(): any bytes as USER/NAME.DAT, with
// 25- or 30-character records, looked up by every number up to one past
// the file's end and by a number from the input.
//
// Input: byte 0 bit 0: 30-character records (else 25); bytes 1-2: a user
// number (little-endian); the rest: the file.
#include <cstring>

#include "fuzz/support/door_session.h"
#include "fuzz/support/fuzz_tree.h"
#include "fuzz/support/fuzz_support.h"

namespace {

// What the name of user n must be, read straight from the file's bytes.
std::string expected_name(const std::string& file, int n) {
    if (n <= 0) return "UNKNOWN USER";
    size_t offset = static_cast<size_t>(n - 1) * (name_len + 2u);
    if (offset >= file.size()) return "UNKNOWN USER";
    std::string name = file.substr(offset, 25);
    name = name.substr(0, name.find_first_of(std::string("\x03\0", 2)));
    return name.empty() ? "DELETED USER" : name;
}

void look_up(const std::string& file, int n) {
    const char* got = username(n);
    fuzz_check(field_sound(got, 26), "the name is terminated within 26 bytes");
    fuzz_check(expected_name(file, n) == got, "the name is the record's text up to ETX");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    FuzzSession s(0, 24);
    fuzz_session_in_tree();
    name_len = data[0] & 1 ? 30 : 25;
    int asked = data[1] | (data[2] << 8);
    std::string file(reinterpret_cast<const char*>(data + 3), size - 3);
    bbsfix::BbsTree::write_file(fuzz_tree().names_path(), file);

    size_t records = file.size() / (name_len + 2u) + 2;
    for (size_t n = 1; n <= records; n++) look_up(file, static_cast<int>(n));
    look_up(file, asked);
    fuzz_close_nodefile();
    return 0;
}
