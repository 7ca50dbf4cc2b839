// The fixture maker: lays out a small BBS tree in a folder, the way a BBS
// on this host keeps its files (lower-case names), or as copied from a DOS
// installation (upper-case names), for the tests and the demo.
//
//   <root>/node<N>/xtrn.dat       drop file written from a CallerProfile
//   <root>/ctrl/node.dab          N node records of 15 bytes
//   <root>/data/user/name.dat     user names in 25- or 30-character records
//   <root>/data/msgs/             user and node message files
//   <root>/exec/baja              a copy of the compiler stand-in (when built)
//   <root>/text/
//   <root>/xtrn/pelvane/pelvane   a copy of the built door (+ configuration)
//
// Everything is plain standard C++ (std::filesystem), so the same code
// serves the tests, the mkbbs tool and the demo.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bbsfix {

// Terminal kinds as the drop file gives them on line 10.
enum class Terminal { Color, Mono, Plain };  // "Y", "M", "N"

// One caller's drop file, line by line.  Directory lines left unset are
// filled with the tree's own absolute directories.
struct CallerProfile {
    std::string user_name = "Test Caller";       // 1
    std::string sys_name = "Pelvane Test BBS";   // 2
    std::string sys_op = "The Sysop";            // 3
    std::string sys_guru = "The Guru";           // 4
    std::optional<std::string> ctrl_dir;         // 5
    std::optional<std::string> data_dir;         // 6
    std::optional<int> sys_nodes;                // 7 (default: tree's nodes)
    std::optional<int> node_num;                 // 8 (default: tree's node)
    long timeleft = 3600;                        // 9 seconds
    Terminal terminal = Terminal::Color;         // 10
    int rows = 24;                               // 11
    long credits = 0;                            // 12
    int level = 50;                              // 13
    std::string line14;                          // 14 (ignored by the door)
    std::string birth = "01/01/70";              // 15
    std::string sex = "M";                       // 16
    int user_number = 1;                         // 17
    std::string phone = "555-555-5555";          // 18
    int com_port = 0;                            // 19
    int com_irq = 0;                             // 20
    std::string com_base = "0";                  // 21 hexadecimal
    long com_rate = 0;                           // 22
    bool mdm_yes1 = false, mdm_yes2 = false;     // 23, 24
    std::vector<std::string> modem = {"", "", "", "", "", ""};  // 25-30
    long msr = 0;                                // 31
    std::vector<std::string> xtrns;              // 32 count, 33.. names
    std::string flags1, flags2;                  // 33+N, 34+N
    std::string exempt;                          // 35+N
    std::string rest;                            // 36+N
    std::string expire = "0";                    // 37+N hexadecimal
    std::string address, location, zipcode;      // 38+N .. 40+N
    std::string flags3, flags4;                  // 41+N, 42+N
    int mswtyp = 0;                              // 43+N
    std::string real_name = "Test Real Name";    // 44+N
    long dce = 0;                                // 45+N
    std::optional<std::string> exec_dir;         // 46+N
    std::optional<std::string> text_dir;         // 47+N
    std::optional<std::string> temp_dir;         // 48+N
    std::string sys_id = "PELVTEST";             // 49+N
    std::string node_misc;                       // 50+N hexadecimal, "" = blank

    // Raw replacement of whole lines (1-based line numbers of the written
    // file), applied after the lines are built: garbage, long lines...
    std::map<int, std::string> raw_lines;
    // Keep only the first `last_line` lines (0: all of them).
    int last_line = 0;
    // Line end of every line; the last line gets one too unless
    // `no_final_line_end`.
    std::string line_end = "\r\n";
    bool no_final_line_end = false;
};

// The number of a drop-file line written "base+N" (N: program table size),
// e.g. dropfile_line(p, 43) for the mswtyp line.
inline int dropfile_line(const CallerProfile& p, int base) {
    return base + static_cast<int>(p.xtrns.size());
}

// One node record (15 bytes, little-endian on disk).
struct NodeState {
    uint8_t status = 0;
    uint8_t errors = 0;
    uint8_t activity = 0;
    uint16_t caller = 0;
    uint16_t rate = 0;
    uint16_t flags = 0;
    uint16_t detail = 0;
    uint32_t extra = 0;
};

struct TreeOptions {
    bool upper_case = false;   // names as copied from DOS
    int nodes = 4;             // records in node.dab
    int node = 1;              // the door's node (node directory name)
    int name_len = 25;         // 25 or 30 character name records
    // User names by number (index 0 is user 1); "" is a deleted user.
    std::vector<std::string> users = {"Test Caller", "Second User", "Third User"};
    // Where the built programs are (pelvane, baja); empty: no door and no
    // compiler are put into the tree.
    std::string bin_dir;
    std::string door_name = "pelvane";   // as the door is named in its dir
    // Added to the names looked for in bin_dir (".exe": Windows programs).
    std::string program_ext;
    // Directories in the drop file as a Windows BBS under Wine writes them:
    // "Z:\tmp\...\CTRL\", backslashes and the drive Wine shows "/" as.
    bool dos_paths = false;
    // Directories in the drop file with backslashes, as a Windows BBS
    // writes them (mkbbs.exe: the tree's own paths, already Windows ones).
    bool backslashes = false;
    bool with_node_dab = true;
    bool with_names = true;
    bool with_door = true;
    bool with_baja = true;
    bool with_dropfile = true;
    CallerProfile caller;      // written as the node's drop file
};

// The caller `name` as the last of `user_number` users (the others are
// "Someone Else"), in the user list and in the drop file.
inline void seat_caller(TreeOptions& o, int user_number, const std::string& name = "Test Caller") {
    o.users.assign(static_cast<size_t>(user_number), "Someone Else");
    o.users.back() = name;
    o.caller.user_number = user_number;
    o.caller.user_name = name;
}

class BbsTree {
public:
    // Lays out the tree under `root` (created), or under a new temporary
    // folder with a short name below /tmp when root is empty.
    explicit BbsTree(const TreeOptions& options = TreeOptions(), const std::string& root = "");
    ~BbsTree();   // removes a temporary root unless keep()
    BbsTree(const BbsTree&) = delete;
    BbsTree& operator=(const BbsTree&) = delete;

    void keep(bool k = true) { keep_ = k; }
    const TreeOptions& options() const { return opt_; }

    // Directories, each ending in '/'.
    const std::string& root() const { return root_; }
    std::string node_dir() const { return node_dir_for(opt_.node); }
    std::string node_dir_for(int node) const;
    std::string ctrl_dir() const;
    std::string data_dir() const;
    std::string exec_dir() const;
    std::string text_dir() const;
    std::string msgs_dir() const;
    std::string door_dir() const;
    // Files.
    std::string door_path() const;     // the door program in door_dir
    std::string config_path() const;   // beside the door, by the door's rule
    std::string dropfile_path() const { return dropfile_path_for(opt_.node); }
    std::string dropfile_path_for(int node) const;
    std::string node_dab_path() const;
    std::string names_path() const;
    std::string user_msg_path(int user) const;
    std::string node_msg_path(int node) const;
    std::string baja_path() const;     // the compiler in exec_dir

    // The drop file: its text, and writing it into a node directory.
    std::string dropfile_text(const CallerProfile& p) const;
    void write_dropfile(const CallerProfile& p);
    void write_dropfile_for(int node, const CallerProfile& p);
    // INTRSBBS.DAT with its first line.
    void write_intrsbbs(const std::string& first_line);

    // node.dab
    void write_node_dab(int records);
    NodeState node(int number) const;
    void set_node(int number, const NodeState& state);
    void set_node_status(int number, uint8_t status, uint8_t activity = 0, uint16_t caller = 0);
    void set_node_flags(int number, uint16_t flags);

    // user/name.dat
    void write_names(const std::vector<std::string>& names, int name_len);
    static std::string name_record(const std::string& name, int name_len);

    // messages as another node or the BBS leaves them
    void put_user_msg(int user, const std::string& text);
    void put_node_msg(int node, const std::string& text);

    // Door directory contents.
    void write_config(const std::string& text);   // text as given (CR LF yours)
    void write_door_file(const std::string& name, const std::string& bytes);
    std::string door_file(const std::string& name) const;

    // Plain file helpers.
    static void write_file(const std::string& path, const std::string& bytes);
    static void append_file(const std::string& path, const std::string& bytes);
    static std::string read_file(const std::string& path);   // "" if absent
    static bool exists(const std::string& path);
    // A file in `dir` whose name matches `name` in any letter case.
    static std::optional<std::string> find_nocase(const std::string& dir, const std::string& name);

    // "/tmp/x/CTRL/" as Wine's programs see it: "Z:\tmp\x\CTRL\".
    static std::string dos_path(const std::string& posix_path);
    // The directory as the drop file gives it (dos_path when dos_paths).
    std::string dropfile_dir(const std::string& dir) const;

    // The configuration path the door forms from its own path.
    static std::string config_path_for(const std::string& program_path);

private:
    std::string name(const char* lower) const;   // lower or upper case
    void install_program(const std::string& from, const std::string& to);

    TreeOptions opt_;
    std::string root_;
    bool temporary_ = false;
    bool keep_ = false;
};

// Splits a text into lines (CR LF or LF), for looking at files a run left.
std::vector<std::string> split_lines(const std::string& text);

}  // namespace bbsfix
