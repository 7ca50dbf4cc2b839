// The Wine side of the door-level tests (see wine_kit.h).
#include "tests/wine/wine_kit.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;

namespace {

bool executable(const std::string& p) { return !p.empty() && access(p.c_str(), X_OK) == 0; }

// The first of the candidates that can be run, else the name found on PATH.
std::string find_tool(const std::vector<std::string>& candidates, const char* on_path) {
    for (const std::string& c : candidates)
        if (executable(c)) return c;
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (!dir.empty() && executable(dir + "/" + on_path)) return dir + "/" + on_path;
    }
    return "";
}

// The loader itself, not Debian's wrapper script: the wrapper prints a hint
// about 32-bit Wine on standard error, which is the caller's line.
std::string loader() { return find_tool({"/usr/lib/wine/wine64", "/usr/lib64/wine/wine64"}, "wine64"); }
std::string server() { return find_tool({"/usr/lib/wine/wineserver", "/usr/lib64/wine/wineserver"}, "wineserver"); }

std::string prefix() {
    const char* p = std::getenv("WINEPREFIX");
    return p && *p ? p : PELV_WINE_PREFIX;
}

// Environment of every Wine process: the shared prefix, no debug channels
// (their lines would land on the caller's channel), no desktop, and no
// offer to install .NET or a browser engine while a prefix is made.
const std::vector<std::pair<std::string, std::string>>& wine_vars() {
    static const std::vector<std::pair<std::string, std::string>> vars = {
        {"WINEPREFIX", prefix()},
        {"WINEDEBUG", "-all"},
        {"WINELOADER", loader()},
        {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"},
        {"DISPLAY", ""},
    };
    return vars;
}

// Runs a Wine tool with every descriptor on /dev/null: a server it starts
// must not hold the test's output pipes (ctest would wait for it).
int run_quiet(const std::vector<std::string>& argv) {
    std::vector<std::string> env_s;
    for (char** e = environ; *e; e++) {
        std::string var = *e;
        bool replaced = false;
        for (const auto& kv : wine_vars()) replaced = replaced || var.rfind(kv.first + "=", 0) == 0;
        if (!replaced) env_s.push_back(var);
    }
    for (const auto& [k, v] : wine_vars())
        if (!v.empty()) env_s.push_back(k + "=" + v);
    std::vector<char*> envp, args;
    for (auto& s : env_s) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_s = argv;
    for (auto& a : argv_s) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    for (int fd = 0; fd < 3; fd++) posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes the prefix once (several test processes may start at once: the
// first one makes it under a lock, the others wait for it), then makes sure
// a persistent server runs, so each program starts in milliseconds.
std::string prepare() {
    if (loader().empty() || server().empty()) return "Wine (wine64 and wineserver) is not installed";
    const std::string pfx = prefix();
    std::error_code ec;
    fs::create_directories(fs::path(pfx).parent_path(), ec);
    int lock = open((pfx + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0) return "cannot create " + pfx + ".lock";
    while (flock(lock, LOCK_EX) != 0) {
    }
    // The server writes the registry files only later: a mark of our own
    // says that wineboot has finished with the prefix.
    const std::string made = pfx + "/.pelvane-ready";
    std::string why;
    if (!fs::exists(made)) {
        if (run_quiet({loader(), "wineboot", "-i"}) == 0 && fs::is_directory(pfx + "/drive_c"))
            std::ofstream(made) << "made by the Wine tests\n";
        else
            why = "wineboot could not make the prefix " + pfx;
    }
    // The server lingers for a minute after its last program, so one test
    // program after the other keeps it.  The first program of a new server
    // starts Wine's own service processes, which keep a descriptor of their
    // parent's: a quiet start-up brings them up here, so that no program of
    // a test has them hold its output pipes open.
    if (why.empty()) {
        run_quiet({server(), "-p60"});
        run_quiet({loader(), "wineboot"});
    }
    close(lock);
    return why;
}

}  // namespace

std::string win_bin_dir() { return PELV_WIN_BIN_DIR; }
std::string win_bin(const std::string& exe) { return win_bin_dir() + "/" + exe; }

// Only the exact value 1 counts; unset, empty or any other text leaves a missing Wine as a skip.
bool wine_required() {
    const char* r = std::getenv("PELV_REQUIRE_WINE");
    return r && std::string(r) == "1";
}

std::string wine_missing(const std::vector<std::string>& exes) {
    for (const std::string& e : exes)
        if (!fs::exists(win_bin(e))) return win_bin(e) + " is not built (scripts/build-windows.sh builds it)";
    static std::once_flag once;
    static std::string why;
    std::call_once(once, [] { why = prepare(); });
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
    for (const auto& [k, v] : wine_vars()) spec.env[k] = v.empty() ? std::nullopt : std::optional<std::string>(v);
}

std::vector<std::string> wine_argv(const std::string& exe, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {loader(), dos(exe)};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

RunResult run_wine(const std::string& exe, const RunSpec& spec) {
    RunSpec s = spec;
    std::vector<std::string> argv = wine_argv(exe, spec.args);
    // The first element is the loader, which becomes the program to run; the rest, with the
    // Windows program among them, become its arguments.
    s.args.assign(argv.begin() + 1, argv.end());
    add_wine_env(s);
    return run_program(argv[0], s);
}

RunResult run_wine_door(const bbsfix::BbsTree& tree, const RunSpec& spec) {
    RunSpec s = spec;
    // The directory and SBBSNODE are filled in only where the caller left them out, so a test can
    // pass its own. With set_sbbsnode off, the variable is removed even if the spec names a value.
    if (s.cwd.empty()) s.cwd = tree.door_dir();
    if (s.set_sbbsnode && !s.env.count("SBBSNODE")) s.env["SBBSNODE"] = dos(tree.node_dir());
    if (!s.set_sbbsnode) s.env["SBBSNODE"] = std::nullopt;
    return run_wine(s.program.empty() ? tree.door_path() : s.program, s);
}

// The entries are written in the order given, without sorting, so an expected book has to be
// listed in the order the door keeps. With no entries only the owner's line is left.
std::string book_text(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& owner) {
    std::string s = owner + "\r\n";
    for (const auto& [address, note] : entries) s += address + "\r\n" + note + "\r\n";
    return s;
}

// The extern declaration in the header gives this array external linkage; a const at this level
// would otherwise be visible in this file alone.
const char win_config[] = "InternetOption SUUCP\r\nTimeZone TZ=UTC0\r\n";

bbsfix::TreeOptions win_visit_options() {
    bbsfix::TreeOptions o = win_tree_options();
    o.node = 3;
    o.users.assign(12, "Someone Else");
    o.users[11] = "Test Caller";
    o.caller.user_name = "Test Caller";
    o.caller.user_number = 12;
    o.caller.terminal = bbsfix::Terminal::Plain;
    return o;
}

std::unique_ptr<LiveDoor> start_wine(const std::string& exe, const std::vector<std::string>& args,
                                     const std::string& cwd, std::map<std::string, std::optional<std::string>> env) {
    // The RunSpec only carries the environment, so that add_wine_env() serves both kinds of start.
    RunSpec s;
    s.env = std::move(env);
    add_wine_env(s);
    return std::make_unique<LiveDoor>(wine_argv(exe, args), cwd, s.env);
}

std::unique_ptr<LiveDoor> start_wine_door(const bbsfix::BbsTree& tree, const std::vector<std::string>& args) {
    return start_wine(tree.door_path(), args, tree.door_dir(), {{"SBBSNODE", dos(tree.node_dir())}});
}

// The constructor returns once the program reports "held" or the wait runs out. It does not fail
// by itself, so a test must check held() before it relies on the file being held.
WinHolder::WinHolder(const std::vector<std::string>& args)
    : proc_(start_wine(win_bin("holdfile.exe"), args, "/")) {
    held_ = proc_->wait_for("held", 20000);
}

std::unique_ptr<WinHolder> WinHolder::file(const std::string& path, const std::string& share, bool read_only) {
    return std::unique_ptr<WinHolder>(new WinHolder({read_only ? "read" : "open", dos(path), share}));
}

std::unique_ptr<WinHolder> WinHolder::record(const std::string& node_dab, int node) {
    // Records are 15 bytes each and nodes count from 1: node 1 locks from offset 0, and node 3
    // locks bytes 30 to 44.
    return std::unique_ptr<WinHolder>(
        new WinHolder({"lock", dos(node_dab), std::to_string((node - 1) * 15), "15"}));
}

// May be called more than once, since the destructor calls it again and an empty proc_ means the
// work is done. The input is closed before the wait because that is the signal for the holder to
// let go.
void WinHolder::release() {
    if (!proc_) return;
    proc_->close_input();
    proc_->finish(20000);
    proc_.reset();
}

void install_win_program(const std::string& exe, const std::string& to) {
    std::error_code ec;
    // Removing the old entry first makes the copy a new file; writing over a link would change the
    // file it points to. A failed copy throws.
    fs::remove(to, ec);
    fs::copy_file(win_bin(exe), to, fs::copy_options::overwrite_existing);
}

std::vector<std::string> processes_naming(const bbsfix::BbsTree& tree) {
    // The root's own name ("pv-1a2b3c4d") stands in both its forms, the
    // Windows one and this side's.
    std::string root = tree.root();
    // The root ends in a slash, and filename() of such a path is empty. An empty token would match
    // every process.
    root.pop_back();
    const std::string token = fs::path(root).filename().string();
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string pid = e.path().filename().string();
        // Only the all-digit names in /proc are processes; entries such as "self" are passed over.
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream f(e.path() / "cmdline", std::ios::binary);
        std::ostringstream all;
        all << f.rdbuf();
        std::string line = all.str();
        // The arguments are separated by zero bytes, which become spaces so that the line can be
        // read in a test's message. A process that has ended meanwhile gives an empty line and no
        // match.
        for (char& c : line)
            if (c == '\0') c = ' ';
        if (line.find(token) != std::string::npos) found.push_back(pid + ": " + line);
    }
    return found;
}
