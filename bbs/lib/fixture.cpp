// The fixture maker: builds a BBS tree in a folder (see fixture.h).
#include "bbs/lib/fixture.h"

#include <algorithm>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace bbsfix {

namespace {

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char above 127 may be.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The path builders join names without adding a separator, so folder strings must end in a slash.
// An empty string stays empty, since a slash alone would name the root of the file system.
std::string with_slash(std::string s) {
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

// The width is a minimum: 12 becomes "0012", but 12345 keeps all five digits.
std::string four_digits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", n);
    return buf;
}

std::string three_digits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", n);
    return buf;
}

// Tries up to 100 random names of eight hexadecimal digits, then throws. The folder it returns is
// always one it has just made.
std::string make_temp_root() {
    std::random_device rd;
    std::mt19937_64 gen(rd());
    for (int tries = 0; tries < 100; tries++) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "/tmp/pv-%08llx",
                      static_cast<unsigned long long>(gen() & 0xffffffffULL));
        std::error_code ec;
        // create_directory returns false when the name is already there, so a folder belonging to
        // another run is not taken over. With the error code form, a failure just leads to the
        // next try.
        if (fs::create_directory(buf, ec)) return buf;
    }
    throw std::runtime_error("fixture: cannot create a temporary folder below /tmp");
}

// Appends the low byte first: 0x1234 in two bytes is 0x34, then 0x12. Bits above the requested
// bytes are dropped.
void put_le(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The reverse of put_le, reading from the last byte down so that the highest is shifted furthest.
// It does no bounds check: at + bytes must lie inside the string, which node() makes sure of
// first.
uint32_t get_le(const std::string& in, size_t at, int bytes) {
    uint32_t v = 0;
    // Without the unsigned char cast a byte such as 0xFF could be sign extended and would
    // overwrite the higher bytes with ones.
    for (int i = bytes - 1; i >= 0; i--) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
    return v;
}

}  // namespace

// Accepts LF and CR LF ends, even mixed. Text after the last LF counts as a line, but a final line
// end adds no empty one: "a\r\nb" gives a and b, "a\n" gives just a.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '\n') {
            // Removes a single CR directly before the LF; a CR anywhere else is kept as part of
            // the line.
            if (!cur.empty() && cur.back() == '\r') cur.pop_back();
            lines.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

// ---------------------------------------------------------------- layout

BbsTree::BbsTree(const TreeOptions& options, const std::string& root) : opt_(options) {
    // An empty root asks for a fresh temporary folder, and only then is temporary_ set, so the
    // destructor does not delete a folder the caller named.
    if (root.empty()) {
        root_ = with_slash(make_temp_root());
        temporary_ = true;
    } else {
        // The root is made absolute because the paths written to the drop file are built from it
        // and must hold in a program started from another directory.
        fs::create_directories(root);
        root_ = with_slash(fs::absolute(root).lexically_normal().string());
    }
    // All folders come before any file, because write_file does not create them. Folders that
    // already exist are accepted, so a tree can be built over an earlier one; the files written
    // below then replace the old ones.
    fs::create_directories(node_dir());
    fs::create_directories(node_dir() + name("temp"));
    fs::create_directories(ctrl_dir());
    fs::create_directories(data_dir() + name("user"));
    fs::create_directories(msgs_dir());
    fs::create_directories(exec_dir());
    fs::create_directories(text_dir());
    fs::create_directories(door_dir());

    if (opt_.with_dropfile) write_dropfile(opt_.caller);
    if (opt_.with_node_dab) write_node_dab(opt_.nodes);
    if (opt_.with_names) write_names(opt_.users, opt_.name_len);
    if (!opt_.bin_dir.empty()) {
        // A program that is not in bin_dir is skipped without an error, so a tree can be built
        // before the programs are; a caller that needs one has to check that its path exists.
        std::string bin = with_slash(opt_.bin_dir);
        std::string door = bin + "pelvane" + opt_.program_ext, baja = bin + "baja" + opt_.program_ext;
        if (opt_.with_door && exists(door)) install_program(door, door_path());
        if (opt_.with_baja && exists(baja)) install_program(baja, baja_path());
    }
}

// Removes only a folder made by make_temp_root, and only if keep_ is unset. The error code form is
// used because an exception leaving a destructor would end the program.
BbsTree::~BbsTree() {
    if (temporary_ && !keep_) {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
}

// Fixed folder and file names go through here, so the one upper_case option switches the tree
// between "ctrl" and "CTRL". The root, door_name and names passed in by callers keep their own
// case.
std::string BbsTree::name(const char* lower) const {
    return opt_.upper_case ? upper(lower) : std::string(lower);
}

// The number follows the name without padding: node 2 is node2/ or NODE2/.
std::string BbsTree::node_dir_for(int node) const { return root_ + name("node") + std::to_string(node) + "/"; }
std::string BbsTree::ctrl_dir() const { return root_ + name("ctrl") + "/"; }
std::string BbsTree::data_dir() const { return root_ + name("data") + "/"; }
std::string BbsTree::exec_dir() const { return root_ + name("exec") + "/"; }
std::string BbsTree::text_dir() const { return root_ + name("text") + "/"; }
std::string BbsTree::msgs_dir() const { return data_dir() + name("msgs") + "/"; }
std::string BbsTree::door_dir() const { return root_ + name("xtrn") + "/" + name("pelvane") + "/"; }
std::string BbsTree::door_path() const { return door_dir() + opt_.door_name; }
std::string BbsTree::config_path() const { return config_path_for(door_path()); }
std::string BbsTree::dropfile_path_for(int node) const { return node_dir_for(node) + name("xtrn.dat"); }
std::string BbsTree::node_dab_path() const { return ctrl_dir() + name("node.dab"); }
std::string BbsTree::names_path() const { return data_dir() + name("user") + "/" + name("name.dat"); }
// User 12 has 0012.msg, with four digits; node files below have an n and three digits, so node 3
// has n003.msg.
std::string BbsTree::user_msg_path(int user) const { return msgs_dir() + four_digits(user) + name(".msg"); }
std::string BbsTree::node_msg_path(int node) const { return msgs_dir() + name("n") + three_digits(node) + name(".msg"); }
std::string BbsTree::baja_path() const { return exec_dir() + (opt_.upper_case ? "BAJA.EXE" : "baja"); }

// Replaces a three-character extension with CFG and otherwise appends .cfg: PELVANE.EXE gives
// PELVANE.CFG, pelvane gives pelvane.cfg.
std::string BbsTree::config_path_for(const std::string& program_path) {
    size_t slash = program_path.rfind('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = program_path.rfind('.');
    // The dot must come after the first character of the file name, so a dot in a folder name or a
    // leading dot does not count. The distance of 4 is the dot plus three characters, which the
    // loop below requires to be letters or digits.
    bool ext3 = dot != std::string::npos && dot > base && program_path.size() - dot == 4;
    if (ext3)
        for (size_t i = dot + 1; i < program_path.size(); i++)
            if (!std::isalnum(static_cast<unsigned char>(program_path[i]))) ext3 = false;
    if (ext3) return program_path.substr(0, program_path.size() - 3) + "CFG";
    return program_path + ".cfg";
}

void BbsTree::install_program(const std::string& from, const std::string& to) {
    // A copy of its own, as a sysop installs a door: the program's own path
    // lies inside the tree (the door finds its configuration beside
    // itself), a rebuild leaves the tree as it was, and copying a newer
    // build over it works.  A link would give up one of these.
    std::string partial = to + ".partial";
    // The copy is made beside its final name, so the rename below stays on one file system and
    // swaps the whole program in at once. Nobody can start a half copied file under the real name.
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing);
    // Replaces whatever mode the source had with 0755, before the rename, so the program is
    // executable from the moment it appears.
    fs::permissions(partial, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fs::rename(partial, to);
}

// ---------------------------------------------------------------- drop file

std::string BbsTree::dropfile_text(const CallerProfile& p) const {
    // A value's position in this list is its line number in the file, so the order of the pushes
    // is the format. Inserting one shifts everything after it, including the numbers that
    // raw_lines refers to.
    std::vector<std::string> l;
    auto num = [&](long v) { l.push_back(std::to_string(v)); };
    l.push_back(p.user_name);
    l.push_back(p.sys_name);
    l.push_back(p.sys_op);
    l.push_back(p.sys_guru);
    // Unset optional fields take the tree's real values. A profile that sets one has it written as
    // given, without the conversion dropfile_dir would do, which allows deliberately odd paths or
    // numbers.
    l.push_back(p.ctrl_dir.value_or(dropfile_dir(ctrl_dir())));
    l.push_back(p.data_dir.value_or(dropfile_dir(data_dir())));
    num(p.sys_nodes.value_or(opt_.nodes));
    num(p.node_num.value_or(opt_.node));
    num(p.timeleft);
    l.push_back(p.terminal == Terminal::Color ? "Y" : p.terminal == Terminal::Mono ? "M" : "N");
    num(p.rows);
    num(p.credits);
    num(p.level);
    l.push_back(p.line14);
    l.push_back(p.birth);
    l.push_back(p.sex);
    num(p.user_number);
    l.push_back(p.phone);
    num(p.com_port);
    num(p.com_irq);
    l.push_back(p.com_base);
    num(p.com_rate);
    l.push_back(p.mdm_yes1 ? "Y" : "N");
    l.push_back(p.mdm_yes2 ? "Y" : "N");
    // Exactly six lines are written whatever the size of modem: missing entries become empty lines
    // and extra ones are dropped, so the lines after them keep their numbers.
    for (size_t i = 0; i < 6; i++) l.push_back(i < p.modem.size() ? p.modem[i] : "");
    num(p.msr);
    num(static_cast<long>(p.xtrns.size()));
    for (const std::string& x : p.xtrns) l.push_back(x);
    l.push_back(p.flags1);
    l.push_back(p.flags2);
    l.push_back(p.exempt);
    l.push_back(p.rest);
    l.push_back(p.expire);
    l.push_back(p.address);
    l.push_back(p.location);
    l.push_back(p.zipcode);
    l.push_back(p.flags3);
    l.push_back(p.flags4);
    num(p.mswtyp);
    l.push_back(p.real_name);
    num(p.dce);
    l.push_back(p.exec_dir.value_or(dropfile_dir(exec_dir())));
    l.push_back(p.text_dir.value_or(dropfile_dir(text_dir())));
    l.push_back(p.temp_dir.value_or(dropfile_dir(node_dir() + name("temp") + "/")));
    l.push_back(p.sys_id);
    l.push_back(p.node_misc);

    for (const auto& [line, text] : p.raw_lines) {
        if (line < 1) continue;
        if (static_cast<size_t>(line) > l.size()) l.resize(line);
        l[line - 1] = text;
    }
    // The cut comes after the overrides, so it can remove them as well. It only shortens; zero or
    // less means no cut.
    if (p.last_line > 0 && static_cast<size_t>(p.last_line) < l.size()) l.resize(p.last_line);

    std::string out;
    for (size_t i = 0; i < l.size(); i++) {
        out += l[i];
        // Lines are joined with the profile's own line end, and the last one goes without it when
        // no_final_line_end is set, giving a file that stops in mid line.
        if (i + 1 < l.size() || !p.no_final_line_end) out += p.line_end;
    }
    return out;
}

// Puts drive Z: in front and turns the slashes: /tmp/t/ctrl/ becomes Z:\tmp\t\ctrl\.
std::string BbsTree::dos_path(const std::string& posix_path) {
    std::string out = "Z:";
    for (char c : posix_path) out.push_back(c == '/' ? '\\' : c);
    return out;
}

// dos_paths wins over backslashes when both are set. With backslashes alone only the separators
// change and no drive is added.
std::string BbsTree::dropfile_dir(const std::string& dir) const {
    if (opt_.dos_paths) return dos_path(dir);
    std::string d = dir;
    if (opt_.backslashes) std::replace(d.begin(), d.end(), '/', '\\');
    return d;
}

void BbsTree::write_dropfile(const CallerProfile& p) { write_dropfile_for(opt_.node, p); }

void BbsTree::write_dropfile_for(int node, const CallerProfile& p) {
    // The node given may have no folder yet, and write_file would throw without one.
    fs::create_directories(node_dir_for(node));
    write_file(dropfile_path_for(node), dropfile_text(p));
}

void BbsTree::write_intrsbbs(const std::string& first_line) {
    write_file(node_dir() + name("intrsbbs.dat"), first_line + "\r\n");
}

// ---------------------------------------------------------------- node.dab

void BbsTree::write_node_dab(int records) {
    // Each record is 15 zero bytes, so 4 records make 60 bytes, and status 0 is idle. An existing
    // file is replaced, not extended.
    write_file(node_dab_path(), std::string(static_cast<size_t>(records) * 15, '\0'));
}

NodeState BbsTree::node(int number) const {
    // A missing file reads as empty, so it fails the size test below and yields a default state,
    // just like a number outside the file.
    std::string all = read_file(node_dab_path());
    // Node numbers start at 1: node 3 begins at byte 30. For a number below 1 this value is
    // meaningless, which is why the next test looks at the number first.
    size_t at = static_cast<size_t>(number - 1) * 15;
    NodeState s;
    if (number < 1 || all.size() < at + 15) return s;
    // Three single bytes are followed by four 16-bit fields at 3, 5, 7 and 9 and a 32-bit one at
    // 11, which makes 15. set_node writes the same layout, so the two must change together.
    s.status = static_cast<uint8_t>(all[at]);
    s.errors = static_cast<uint8_t>(all[at + 1]);
    s.activity = static_cast<uint8_t>(all[at + 2]);
    s.caller = static_cast<uint16_t>(get_le(all, at + 3, 2));
    s.rate = static_cast<uint16_t>(get_le(all, at + 5, 2));
    s.flags = static_cast<uint16_t>(get_le(all, at + 7, 2));
    s.detail = static_cast<uint16_t>(get_le(all, at + 9, 2));
    s.extra = get_le(all, at + 11, 4);
    return s;
}

// Throws for a number below 1, where node() returns a default state; a number past the end makes
// the file longer instead.
void BbsTree::set_node(int number, const NodeState& s) {
    if (number < 1) throw std::invalid_argument("fixture: node numbers start at 1");
    std::string rec;
    rec.push_back(static_cast<char>(s.status));
    rec.push_back(static_cast<char>(s.errors));
    rec.push_back(static_cast<char>(s.activity));
    put_le(rec, s.caller, 2);
    put_le(rec, s.rate, 2);
    put_le(rec, s.flags, 2);
    put_le(rec, s.detail, 2);
    put_le(rec, s.extra, 4);
    std::string all = read_file(node_dab_path());
    size_t at = static_cast<size_t>(number - 1) * 15;
    // Records skipped over are filled with zeros and so read as idle: setting node 5 in a file of
    // 2 records makes it 75 bytes, with 3 and 4 idle.
    if (all.size() < at + 15) all.resize(at + 15, '\0');
    all.replace(at, 15, rec);
    // Rewrite in place: a door of another node may hold the file open.
    std::fstream f(node_dab_path(), std::ios::in | std::ios::out | std::ios::binary);
    // Opening with in and out does not create a file, so a missing one ends up here and is made by
    // write_file.
    if (!f) {
        write_file(node_dab_path(), all);
        return;
    }
    // Writing from the start without truncating leaves no stale tail, because all is never shorter
    // than the file that was read.
    f.write(all.data(), static_cast<std::streamsize>(all.size()));
}

// Reads the record, changes three fields and writes it back, so errors, rate, flags, detail and
// extra keep their values. If there was no record, the others take the defaults of NodeState.
void BbsTree::set_node_status(int number, uint8_t status, uint8_t activity, uint16_t caller) {
    NodeState s = node(number);
    s.status = status;
    s.activity = activity;
    s.caller = caller;
    set_node(number, s);
}

// Replaces the whole flag word and does not add to it; to raise one bit, pass the present flags
// with that bit included.
void BbsTree::set_node_flags(int number, uint16_t flags) {
    NodeState s = node(number);
    s.flags = flags;
    set_node(number, s);
}

// ---------------------------------------------------------------- names

std::string BbsTree::name_record(const std::string& n, int name_len) {
    // Longer names are cut and shorter ones padded with byte 3, so each record is name_len + 2
    // bytes: with a length of 25, "Bob" gets 22 padding bytes and CR LF, 27 in all. The equal size
    // is what lets a record be found by its number.
    std::string rec = n.substr(0, static_cast<size_t>(name_len));
    rec.resize(static_cast<size_t>(name_len), '\x03');
    return rec + "\r\n";
}

void BbsTree::write_names(const std::vector<std::string>& names, int name_len) {
    std::string all;
    // The place in the list fixes the place in the file, so an unused user number needs an entry,
    // an empty one if need be, to keep later users where they are.
    for (const std::string& n : names) all += name_record(n, name_len);
    write_file(names_path(), all);
}

// ---------------------------------------------------------------- messages

void BbsTree::put_user_msg(int user, const std::string& text) { append_file(user_msg_path(user), text); }
// Appends, so several messages collect in the order they were left. The node record is not
// touched; a flag that announces the message has to be set separately with set_node_flags.
void BbsTree::put_node_msg(int node, const std::string& text) { append_file(node_msg_path(node), text); }

// ---------------------------------------------------------------- door dir

void BbsTree::write_config(const std::string& text) { write_file(config_path(), text); }

// The name is used exactly as given and does not pass through name(), so in an upper-case tree the
// caller supplies the case.
void BbsTree::write_door_file(const std::string& n, const std::string& bytes) {
    write_file(door_dir() + n, bytes);
}

// A missing file gives an empty string, the same as an empty file. The case must match;
// find_nocase helps when the door may have chosen another.
std::string BbsTree::door_file(const std::string& n) const { return read_file(door_dir() + n); }

// ---------------------------------------------------------------- files

void BbsTree::write_file(const std::string& path, const std::string& bytes) {
    // Binary mode keeps CR LF and every other byte unchanged. The folder must exist already, or
    // the open fails and throws.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("fixture: cannot write " + path);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void BbsTree::append_file(const std::string& path, const std::string& bytes) {
    // Append mode creates the file if it is missing and otherwise keeps what is there.
    std::ofstream f(path, std::ios::binary | std::ios::app);
    if (!f) throw std::runtime_error("fixture: cannot append to " + path);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string BbsTree::read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened is not an error here; node() and set_node() rely on this to
    // treat a missing node file as one without records.
    if (!f) return "";
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool BbsTree::exists(const std::string& path) {
    // With the error code a path that cannot be examined counts as missing and does not throw.
    std::error_code ec;
    return fs::exists(path, ec);
}

std::optional<std::string> BbsTree::find_nocase(const std::string& dir, const std::string& n) {
    // For a folder that does not exist the iterator starts at its end, so the result is simply
    // nullopt.
    std::error_code ec;
    std::string want = upper(n);
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        // Returns the full path with the case found on disk. If several names differ only in case,
        // the first in directory order wins, and that order is unspecified.
        if (upper(e.path().filename().string()) == want) return e.path().string();
    }
    return std::nullopt;
}

}  // namespace bbsfix
