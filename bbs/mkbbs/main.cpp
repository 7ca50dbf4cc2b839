// mkbbs: lays out a BBS tree for the door from the command line (the demo
// uses it).  The built door and compiler stand-in beside this program are
// copied into the tree.
//
//   mkbbs DIR [options]        mkbbs --help
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bbs/lib/fixture.h"

namespace fs = std::filesystem;

namespace {

void usage(std::FILE* to) {
    std::fprintf(to,
        "usage: mkbbs DIR [options]\n"
        "Lays out a small BBS in DIR for trying the door: node directories with\n"
        "the drop file xtrn.dat, ctrl/node.dab, data/user/name.dat, data/msgs/,\n"
        "exec/ with a copy of the compiler stand-in baja, and the door's own\n"
        "directory xtrn/pelvane/ with a copy of the door.  It prints the\n"
        "directories and the command that starts the door as the BBS would.\n"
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

std::string own_dir(const char* argv0) {
    std::error_code ec;
    fs::path self = fs::canonical("/proc/self/exe", ec);
    if (ec) self = fs::absolute(argv0);
    return self.parent_path().string();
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
        o.bin_dir = own_dir(argv[0]);
        std::string config;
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
        std::printf("node dir  %s\nctrl dir  %s\ndata dir  %s\nexec dir  %s\ndoor      %s\n",
                    tree.node_dir().c_str(), tree.ctrl_dir().c_str(), tree.data_dir().c_str(),
                    tree.exec_dir().c_str(), tree.door_path().c_str());
        // Only a file that is there: without --config the door runs on
        // its defaults until `pelvane CONFIG` writes one.
        if (!config.empty()) std::printf("config    %s\n", tree.config_path().c_str());
        std::printf("run:      cd %s && SBBSNODE=%s %s EMAIL\n", tree.door_dir().c_str(),
                    tree.node_dir().c_str(), tree.door_path().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkbbs: %s\n", e.what());
        return 1;
    }
    return 0;
}
