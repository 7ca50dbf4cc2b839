// The Wine side of the door-level tests (see wine_fixture.h).
#include "tests/wine/wine_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "bbs/lib/wine.h"

namespace fs = std::filesystem;

namespace {

const bbsfix::Wine& wine() {
    static const bbsfix::Wine w = bbsfix::find_wine(PELV_WINE_PREFIX);
    return w;
}

}  // namespace

std::string win_bin_dir() { return PELV_WIN_BIN_DIR; }
std::string win_bin(const std::string& exe) { return win_bin_dir() + "/" + exe; }

bool wine_required() {
    const char* r = std::getenv("PELV_REQUIRE_WINE");
    return r && std::string(r) == "1";
}

std::string wine_missing(const std::vector<std::string>& exes) {
    for (const std::string& e : exes)
        if (!fs::exists(win_bin(e))) return win_bin(e) + " is not built (scripts/build-windows.sh builds it)";
    static std::once_flag once;
    static std::string why;
    std::call_once(once, [] { why = bbsfix::prepare_wine(wine()); });
    return why;
}

bbsfix::TreeOptions win_tree_options() {
    bbsfix::TreeOptions o;
    o.upper_case = true;
    o.dos_paths = true;
    o.bin_dir = win_bin_dir();
    o.program_ext = ".exe";
    o.door_name = "PELVANE.EXE";
    return o;
}

void add_wine_env(RunSpec& spec) {
    for (const auto& [k, v] : bbsfix::wine_environment(wine()))
        spec.env[k] = v.empty() ? std::nullopt : std::optional<std::string>(v);
}

std::vector<std::string> wine_argv(const std::string& exe, const std::vector<std::string>& args) {
    return bbsfix::wine_command(wine(), exe, args);
}

RunResult run_wine(const std::string& exe, const RunSpec& spec) {
    RunSpec s = spec;
    std::vector<std::string> argv = wine_argv(exe, spec.args);
    s.args.assign(argv.begin() + 1, argv.end());
    add_wine_env(s);
    return run_program(argv[0], s);
}

RunResult run_wine_door(const bbsfix::BbsTree& tree, const RunSpec& spec) {
    RunSpec s = spec;
    if (s.cwd.empty()) s.cwd = tree.door_dir();
    if (s.set_sbbsnode && !s.env.count("SBBSNODE")) s.env["SBBSNODE"] = dos(tree.node_dir());
    if (!s.set_sbbsnode) s.env["SBBSNODE"] = std::nullopt;
    return run_wine(s.program.empty() ? tree.door_path() : s.program, s);
}

std::string book_text(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& owner) {
    std::string s = owner + "\r\n";
    for (const auto& [address, note] : entries) s += address + "\r\n" + note + "\r\n";
    return s;
}

const char win_config[] = "InternetOption SUUCP\r\nTimeZone TZ=UTC0\r\n";

bbsfix::TreeOptions win_visit_options() {
    bbsfix::TreeOptions o = win_tree_options();
    o.node = 3;
    bbsfix::seat_caller(o, 12);
    o.caller.terminal = bbsfix::Terminal::Plain;
    return o;
}

std::unique_ptr<LiveDoor> start_wine(const std::string& exe, const std::vector<std::string>& args,
                                     const std::string& cwd, std::map<std::string, std::optional<std::string>> env) {
    RunSpec s;
    s.env = std::move(env);
    add_wine_env(s);
    return std::make_unique<LiveDoor>(wine_argv(exe, args), cwd, s.env);
}

std::unique_ptr<LiveDoor> start_wine_door(const bbsfix::BbsTree& tree, const std::vector<std::string>& args) {
    return start_wine(tree.door_path(), args, tree.door_dir(), {{"SBBSNODE", dos(tree.node_dir())}});
}

WinHolder::WinHolder(const std::vector<std::string>& args)
    : proc_(start_wine(win_bin("holdfile.exe"), args, "/")) {
    held_ = proc_->wait_for("held", 20000);
}

std::unique_ptr<WinHolder> WinHolder::file(const std::string& path, const std::string& share, bool read_only) {
    return std::unique_ptr<WinHolder>(new WinHolder({read_only ? "read" : "open", dos(path), share}));
}

std::unique_ptr<WinHolder> WinHolder::record(const std::string& node_dab, int node) {
    return std::unique_ptr<WinHolder>(
        new WinHolder({"lock", dos(node_dab), std::to_string((node - 1) * 15), "15"}));
}

void WinHolder::release() {
    if (!proc_) return;
    proc_->close_input();
    proc_->finish(20000);
    proc_.reset();
}

void install_win_program(const std::string& exe, const std::string& to) {
    std::error_code ec;
    fs::remove(to, ec);
    fs::copy_file(win_bin(exe), to, fs::copy_options::overwrite_existing);
}

std::vector<std::string> processes_naming(const bbsfix::BbsTree& tree) {
    // The root's own name ("pv-1a2b3c4d") stands in both its forms, the
    // Windows one and this side's.
    std::string root = tree.root();
    root.pop_back();
    const std::string token = fs::path(root).filename().string();
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream f(e.path() / "cmdline", std::ios::binary);
        std::ostringstream all;
        all << f.rdbuf();
        std::string line = all.str();
        for (char& c : line)
            if (c == '\0') c = ' ';
        if (line.find(token) != std::string::npos) found.push_back(pid + ": " + line);
    }
    return found;
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<std::string> kDoorDirAfterVisit = {"PELVANE.CFG", "PELVANE.EXE", "PELVANE.LCK", "PV12.ADD"};
