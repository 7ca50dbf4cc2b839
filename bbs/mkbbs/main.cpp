// mkbbs: lays out a BBS tree for the door from the command line (the demo
// uses it).  The built door and compiler stand-in beside this program are
// copied into the tree, with a sample configuration for a first trial.
// Built for Windows (mkbbs.exe) it lays the tree out as a Windows BBS
// keeps one: PELVANE.EXE in the door's folder, BAJA.EXE in the exec
// folder, upper-case names, and a run line for the Windows console.
//
//   mkbbs DIR [options]        mkbbs --help
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bbs/lib/fixture.h"
#include "host/host.h"

namespace fs = std::filesystem;

namespace {

void usage(std::FILE* to) {
    std::fprintf(to,
        "usage: mkbbs DIR [options]\n"
        "Lays out a small BBS in DIR for trying the door: node directories with\n"
        "the drop file xtrn.dat, ctrl/node.dab, data/user/name.dat, data/msgs/,\n"
        "exec/ with a copy of the compiler stand-in baja, and the door's own\n"
        "directory xtrn/pelvane/ with a copy of the door and a sample\n"
        "configuration (this machine's time zone, sample addresses).  It prints\n"
        "the directories and the command that starts the door as the BBS would.\n"
        "\n"
        "  --upper              upper-case names, as copied from DOS\n"
        "  --nodes N            node records in node.dab (4)\n"
        "  --node N             the door's node (1)\n"
        "  --name-len 25|30     user name record length (25)\n"
        "  --users A,B,...      user names by number (empty = deleted user)\n"
        "  --user-number N      the caller's user number (1)\n"
        "  --name NAME          the caller's name\n"
        "  --real-name NAME     the caller's real name\n"
        "  --level N            the caller's security level (50)\n"
        "  --terminal Y|M|N     colour ANSI, mono ANSI, or none (Y)\n"
        "  --rows N             screen lines (24)\n"
        "  --timeleft S         seconds left (3600)\n"
        "  --exempt LETTERS     exemption letters (T: no time limit)\n"
        "  --rest LETTERS       restriction letters (C: no node messages)\n"
        "  --xtrns A,B,...      the BBS's external program names\n"
        "  --door-name NAME     file name of the door in its directory (pelvane)\n"
        "  --config FILE        copy FILE as the door's configuration\n"
        "  --no-config          no configuration: the door runs on its defaults\n"
        "  --bin DIR            where the built programs are (beside mkbbs)\n"
        "  -h, --help           this text\n");
}

bool asks_for_help(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

std::vector<std::string> split_commas(const std::string& s) {
    std::vector<std::string> v;
    size_t at = 0;
    for (;;) {
        size_t c = s.find(',', at);
        v.push_back(s.substr(at, c == std::string::npos ? std::string::npos : c - at));
        if (c == std::string::npos) break;
        at = c + 1;
    }
    return v;
}

int to_int(const std::string& s) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end) throw std::invalid_argument("not a number: " + s);
    return static_cast<int>(v);
}

std::string own_path(const char* argv0) {
    char self[4096];
    if (host_self_path(argv0, self, sizeof self) != 0) return fs::absolute(argv0).string();
    return self;
}

// Built for Windows, the program's own name ends in ".exe".
bool is_windows_program(const std::string& self) {
    if (self.size() < 4) return false;
    std::string ext = self.substr(self.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".exe";
}

// This machine's offset from UTC now as a time-zone setting ("TZ=LOC-1",
// "TZ=LOC5", "TZ=LOC-5:30": the setting counts hours west of UTC); it
// fits the setting's 14 characters.
std::string local_zone_setting() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    const std::tm* t = std::localtime(&now);
    if (t) local = *t;
    char z[8] = "";
    if (!t || std::strftime(z, sizeof z, "%z", &local) != 5) return "TZ=UTC0";
    int hh = (z[1] - '0') * 10 + (z[2] - '0');
    int mm = (z[3] - '0') * 10 + (z[4] - '0');
    std::string s = "TZ=LOC";
    if (z[0] == '+' && (hh || mm)) s += "-";
    s += std::to_string(hh);
    if (mm) s += (mm < 10 ? ":0" : ":") + std::to_string(mm);
    return s;
}

// The configuration a first trial needs, in the editor's own line order
// (it reads the file by position): names, no Internet gateway, this
// machine's time, the default colours and sample addresses of this system.
std::string sample_config() {
    const char* lines[] = {"SysopName The Sysop", "SystemName Sample BBS", "InternetOption NONE", nullptr,
                           "c_sen \1g", "c_ndt \1g\1h", "c_bord \1b\1h", "c_head \1c\1h", "c_num \1w\1h",
                           "c_adds \1m\1h", "c_input \1y\1h", "c_info \1c", "c_empt \1k\1h",
                           "int_add sample-bbs.example", "fido_add 1:234/567", "qwk_add SAMPLE",
                           "RealNames FALSE", ";DisableLogging"};
    std::string text;
    for (const char* l : lines) text += (l ? std::string(l) : "TimeZone " + local_zone_setting()) + "\r\n";
    return text;
}

// Paths as the Windows console shows them.
std::string shown(const std::string& path, bool windows) {
    if (!windows) return path;
    std::string p = path;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (asks_for_help(argc, argv)) {
        usage(stdout);
        return 0;
    }
    if (argc < 2 || argv[1][0] == '-') {
        usage(stderr);
        return 2;
    }
    try {
        bbsfix::TreeOptions o;
        std::string self = own_path(argv[0]);
        bool windows = is_windows_program(self);
        o.bin_dir = fs::path(self).parent_path().string();
        if (windows) {
            o.upper_case = true;
            o.program_ext = ".exe";
            o.door_name = "PELVANE.EXE";
            o.backslashes = true;
        }
        std::string config;
        bool no_config = false;
        for (int i = 2; i < argc; i++) {
            std::string a = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
                return argv[++i];
            };
            if (a == "--upper") o.upper_case = true;
            else if (a == "--nodes") o.nodes = to_int(value());
            else if (a == "--node") o.node = to_int(value());
            else if (a == "--name-len") o.name_len = to_int(value());
            else if (a == "--users") o.users = split_commas(value());
            else if (a == "--user-number") o.caller.user_number = to_int(value());
            else if (a == "--name") o.caller.user_name = value();
            else if (a == "--real-name") o.caller.real_name = value();
            else if (a == "--level") o.caller.level = to_int(value());
            else if (a == "--rows") o.caller.rows = to_int(value());
            else if (a == "--timeleft") o.caller.timeleft = to_int(value());
            else if (a == "--exempt") o.caller.exempt = value();
            else if (a == "--rest") o.caller.rest = value();
            else if (a == "--xtrns") o.caller.xtrns = split_commas(value());
            else if (a == "--door-name") o.door_name = value();
            else if (a == "--config") config = value();
            else if (a == "--no-config") no_config = true;
            else if (a == "--bin") o.bin_dir = value();
            else if (a == "--terminal") {
                std::string t = value();
                o.caller.terminal = t == "M" ? bbsfix::Terminal::Mono
                                  : t == "N" ? bbsfix::Terminal::Plain
                                             : bbsfix::Terminal::Color;
            } else {
                throw std::invalid_argument("unknown option " + a);
            }
        }
        if (o.name_len != 25 && o.name_len != 30) throw std::invalid_argument("--name-len is 25 or 30");
        if (o.nodes < 1 || o.node < 1 || o.node > o.nodes) throw std::invalid_argument("--node must be 1..nodes");
        // The caller's name stands in the name file under the caller's number.
        if (static_cast<int>(o.users.size()) < o.caller.user_number) o.users.resize(o.caller.user_number);
        if (o.caller.user_number >= 1) o.users[o.caller.user_number - 1] = o.caller.user_name;

        bbsfix::BbsTree tree(o, argv[1]);
        if (!config.empty()) tree.write_config(bbsfix::BbsTree::read_file(config));
        else if (!no_config) tree.write_config(sample_config());
        auto show = [&](const std::string& p) { return shown(p, windows); };
        std::printf("node dir  %s\nctrl dir  %s\ndata dir  %s\nexec dir  %s\ndoor      %s\n",
                    show(tree.node_dir()).c_str(), show(tree.ctrl_dir()).c_str(), show(tree.data_dir()).c_str(),
                    show(tree.exec_dir()).c_str(), show(tree.door_path()).c_str());
        // Only a file that is there: with --no-config the door runs on its
        // defaults until `pelvane CONFIG` writes one.
        if (!no_config) std::printf("config    %s\n", show(tree.config_path()).c_str());
        if (windows)
            std::printf("run:      cd /d %s && set SBBSNODE=%s&& %s EMAIL\n", show(tree.door_dir()).c_str(),
                        show(tree.node_dir()).c_str(), show(tree.door_path()).c_str());
        else
            std::printf("run:      cd %s && SBBSNODE=%s %s EMAIL\n", tree.door_dir().c_str(),
                        tree.node_dir().c_str(), tree.door_path().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkbbs: %s\n", e.what());
        return 1;
    }
    return 0;
}
