// Reads the bed's state file (written by bed.sh up: KEY=VALUE lines) and
// moves processes between the bed's machines.
#include "tests/cluster/bed_fixture.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace bed {

namespace {

const std::map<std::string, std::string>& state() {
    static const std::map<std::string, std::string> values = [] {
        std::map<std::string, std::string> v;
        std::ifstream in(PELV_CLUSTER_STATE);
        std::string line;
        while (std::getline(in, line)) {
            size_t eq = line.find('=');
            if (eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return v;
    }();
    return values;
}

std::string value(const std::string& key) {
    auto it = state().find(key);
    return it == state().end() ? std::string() : it->second;
}

std::string holder(char m) {
    const char name[] = {'H', 'O', 'L', 'D', '_', static_cast<char>(m - 'a' + 'A'), '\0'};
    return value(name);
}

bool join(const std::string& pid, const char* ns, int type) {
    int fd = open(("/proc/" + pid + "/ns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = setns(fd, type) == 0;
    close(fd);
    return ok;
}

}  // namespace

bool up(std::string* why) {
    for (const char* key : {"MNT", "HOLD_A", "HOLD_B", "HOLD_C", "CLIENT_A_PID", "CLIENT_B_PID", "CLIENT_C_PID"}) {
        if (value(key).empty()) {
            *why = std::string("the test bed is not up (no ") + key + " in " PELV_CLUSTER_STATE
                   "; the test cluster.Bed.Up brings it up)";
            return false;
        }
    }
    return true;
}

std::string mount_dir() { return value("MNT") + "/"; }

pid_t client_pid(char m) {
    const char name[] = {'C', 'L', 'I', 'E', 'N', 'T', '_', static_cast<char>(m - 'a' + 'A'), '_', 'P', 'I', 'D', '\0'};
    return static_cast<pid_t>(std::atol(value(name).c_str()));
}

bool enter_machine(char m) {
    std::string pid = holder(m);
    if (pid.empty() || !join(pid, "net", CLONE_NEWNET) || !join(pid, "mnt", CLONE_NEWNS)) return false;
    // The old working directory belongs to the mount namespace left behind.
    return chdir("/") == 0;
}

std::vector<std::string> on_machine(char m, const std::string& wd, const std::vector<std::string>& argv) {
    // nsenter's own --wd opens the folder before it moves: on the volume
    // that is this machine's mount, not m's.  A shell changes to it there.
    std::vector<std::string> v = {"/usr/bin/nsenter", "-t", holder(m), "-n", "-m", "--", "/bin/sh", "-c",
                                  "cd -- \"$0\" && exec \"$@\"", wd};
    v.insert(v.end(), argv.begin(), argv.end());
    return v;
}

namespace {

// Runs argv through a shell with its output dropped; true on exit code 0.
bool run_quietly(const std::vector<std::string>& argv) {
    std::string cmd;
    for (const std::string& a : argv) {
        cmd += '\'';
        for (char c : a) cmd += c == '\'' ? std::string("'\\''") : std::string(1, c);
        cmd += "' ";
    }
    return std::system((cmd + ">/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

bool remount(char m) {
    std::string here = __FILE__;
    std::string script = here.substr(0, here.rfind('/') + 1) + "bed.sh";
    return run_quietly({"/bin/bash", script, "mount", std::string(1, m), PELV_CLUSTER_STATE});
}

pid_t brick_pid() {
    const std::string brick = value("BED") + "/brick";
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(e.path() / "cmdline", std::ios::binary);
        std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (args.find("glusterfsd") != std::string::npos && args.find(brick) != std::string::npos)
            return static_cast<pid_t>(std::atol(pid.c_str()));
    }
    return 0;
}

bool start_brick() {
    return run_quietly(on_machine('s', "/", {"/usr/sbin/gluster", "--mode=script", "volume", "start", "pelvbbs", "force"}));
}

bool volume_back(char m, int timeout_ms) {
    const std::string probe = mount_dir() + ".back-" + std::string(1, m);
    const std::vector<std::string> argv =
        on_machine(m, "/", {"/bin/sh", "-c", "echo back > \"$0\" && grep -q back \"$0\" && rm \"$0\"", probe});
    for (int waited = 0; waited < timeout_ms; waited += 200) {
        if (run_quietly(argv)) return true;
        usleep(200 * 1000);
    }
    return false;
}

std::string fresh_dir(const std::string& name) {
    std::string dir = mount_dir() + name;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir + "/";
}

}  // namespace bed
