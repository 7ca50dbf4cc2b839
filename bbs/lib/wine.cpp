// Windows programs through Wine (see wine.h).
#include "bbs/lib/wine.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bbs/lib/fixture.h"

extern char** environ;

namespace fs = std::filesystem;

namespace bbsfix {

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

// Runs a Wine tool with every descriptor on /dev/null: a server it starts
// must not hold the caller's output pipes (whoever reads them would wait).
int run_quiet(const Wine& wine, const std::vector<std::string>& argv) {
    const auto vars = wine_environment(wine);
    std::vector<std::string> env_s;
    for (char** e = environ; *e; e++) {
        std::string var = *e;
        bool replaced = false;
        for (const auto& kv : vars) replaced = replaced || var.rfind(kv.first + "=", 0) == 0;
        if (!replaced) env_s.push_back(var);
    }
    for (const auto& [k, v] : vars)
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
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Wine find_wine(const std::string& default_prefix) {
    Wine w;
    // The loader itself, not Debian's wrapper script: the wrapper prints a
    // hint about 32-bit Wine on standard error, which is the caller's line.
    w.loader = find_tool({"/usr/lib/wine/wine64", "/usr/lib64/wine/wine64"}, "wine64");
    w.server = find_tool({"/usr/lib/wine/wineserver", "/usr/lib64/wine/wineserver"}, "wineserver");
    const char* p = std::getenv("WINEPREFIX");
    w.prefix = p && *p ? p : default_prefix;
    return w;
}

std::vector<std::pair<std::string, std::string>> wine_environment(const Wine& wine) {
    return {
        {"WINEPREFIX", wine.prefix},
        {"WINEDEBUG", "-all"},
        {"WINELOADER", wine.loader},
        {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"},
        {"DISPLAY", ""},
    };
}

std::string prepare_wine(const Wine& wine) {
    if (wine.loader.empty() || wine.server.empty()) return "Wine (wine64 and wineserver) is not installed";
    std::error_code ec;
    fs::create_directories(fs::path(wine.prefix).parent_path(), ec);
    int lock = open((wine.prefix + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0) return "cannot create " + wine.prefix + ".lock";
    while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    // The server writes the registry files only later: a mark of our own
    // says that wineboot has finished with the prefix.
    const std::string made = wine.prefix + "/.pelvane-ready";
    std::string why;
    if (!fs::exists(made)) {
        if (run_quiet(wine, {wine.loader, "wineboot", "-i"}) == 0 && fs::is_directory(wine.prefix + "/drive_c"))
            std::ofstream(made) << "made by the Wine tests\n";
        else
            why = "wineboot could not make the prefix " + wine.prefix;
    }
    // The server lingers for a minute after its last program, so one run
    // after the other keeps it.  The first program of a new server starts
    // Wine's own service processes, which keep a descriptor of their
    // parent's: a quiet start-up brings them up here, so that they never
    // hold a measured or tested program's output pipes open.
    if (why.empty()) {
        run_quiet(wine, {wine.server, "-p60"});
        run_quiet(wine, {wine.loader, "wineboot"});
    }
    close(lock);
    return why;
}

std::vector<std::string> wine_command(const Wine& wine, const std::string& exe, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {wine.loader, BbsTree::dos_path(exe)};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace bbsfix
