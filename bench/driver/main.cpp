// pelvbench: measures the built door in BBS trees laid out with the fixture
// maker and prints one table of figures, each beside its reference.
// With --wine the door measured is the Windows build's PELVANE.EXE in DIR,
// under Wine in trees laid out as on a Windows BBS (the references stay
// this system's programs).
//
//   pelvbench [--runs N] [--keys N] [--wait S] [--only LIST] [--bin DIR] [--wine DIR]
//             [--shared DIR]
//
// --shared DIR also measures the small visit in a tree laid out in DIR (a
// folder on a network volume), beside the one in /tmp.
// --only takes a comma list of visit, echo, wait, page.  The programs are
// found beside pelvbench unless --bin says where.  The whole run is cut
// off after 10 minutes.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "bench/driver/figures.h"
#include "bench/driver/trees.h"

namespace {

const unsigned kWatchdogS = 600;

void on_watchdog(int) {
    const char msg[] = "pelvbench: stopped after 10 minutes; something did not end\n";
    ssize_t r = write(2, msg, sizeof msg - 1);
    (void)r;
    _exit(2);
}

void usage() {
    std::fprintf(stderr,
                 "usage: pelvbench [--runs N] [--keys N] [--wait S] [--only visit,echo,wait,page] [--bin DIR]"
                 " [--wine DIR] [--shared DIR]\n");
}

std::string own_dir() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

std::string cpu_model() {
    FILE* f = std::fopen("/proc/cpuinfo", "r");
    if (!f) return "unknown processor";
    char line[512];
    std::string model = "unknown processor";
    while (std::fgets(line, sizeof line, f)) {
        if (strncmp(line, "model name", 10) != 0) continue;
        const char* colon = strchr(line, ':');
        if (colon) model = colon + 2;
        break;
    }
    std::fclose(f);
    while (!model.empty() && (model.back() == '\n' || model.back() == ' ')) model.pop_back();
    return model;
}

std::string load_average() {
    FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f) return "?";
    double one = 0;
    int n = std::fscanf(f, "%lf", &one);
    std::fclose(f);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", one);
    return n == 1 ? buf : "?";
}

// The file system the BBS trees are made on (below /tmp): the cost of the
// door's synced writes depends on it.
std::string tree_filesystem() {
    struct statfs fs;
    if (statfs("/tmp", &fs) != 0) return "unknown file system";
    static const struct {
        unsigned long magic;
        const char* name;
    } kinds[] = {{0xEF53, "ext4"},         {0x01021994, "tmpfs"}, {0x58465342, "xfs"},
                 {0x9123683E, "btrfs"},    {0x794C7630, "overlayfs"}, {0x2FC12FC1, "zfs"}};
    for (const auto& k : kinds)
        if (static_cast<unsigned long>(fs.f_type) == k.magic) return k.name;
    return "file system type " + std::to_string(static_cast<unsigned long>(fs.f_type));
}

void print_machine(const BenchOptions& o) {
    char date[64];
    time_t t = time(nullptr);
    strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", gmtime(&t));
    struct utsname u;
    std::string kernel = uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : "unknown system";
    std::printf("Taken %s on %s, %ld processors, %s, BBS trees on %s (/tmp); load average %s at the "
                "start; %d visits of each kind, %d keys per echo figure, %d s waits.\n\n",
                date, cpu_model().c_str(), sysconf(_SC_NPROCESSORS_ONLN), kernel.c_str(),
                tree_filesystem().c_str(), load_average().c_str(), o.runs, o.keys, o.wait_s);
}

bool positive(const char* text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 1 || v > 100000) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    BenchOptions o;
    o.bin_dir = own_dir();
    std::string only = "visit,echo,wait,page";
    std::string wine_dir;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = v != nullptr;
        if (a == "--runs" && ok) ok = positive(v, o.runs);
        else if (a == "--keys" && ok) ok = positive(v, o.keys);
        else if (a == "--wait" && ok) ok = positive(v, o.wait_s);
        else if (a == "--only" && ok) only = v;
        else if (a == "--bin" && ok) o.bin_dir = v;
        else if (a == "--wine" && ok) wine_dir = v;
        else if (a == "--shared" && ok) o.shared_dir = v;
        else ok = false;
        if (!ok) {
            usage();
            return 2;
        }
        i++;
    }
    for (const char* program : {"pelvane", "baja", "bench_echo", "bench_idle", "bench_run"}) {
        std::string path = o.bin_dir + "/" + program;
        if (access(path.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "pelvbench: %s is missing (build it first; bench/run.sh does)\n", path.c_str());
            return 2;
        }
    }
    if (!wine_dir.empty()) {
        std::string why = bench_use_wine(wine_dir, o.bin_dir + "/../wineprefix");
        if (why.empty() && access((wine_dir + "/pelvane.exe").c_str(), R_OK) != 0)
            why = wine_dir + "/pelvane.exe is missing (scripts/build-windows.sh builds it)";
        if (!why.empty()) {
            std::fprintf(stderr, "pelvbench: %s\n", why.c_str());
            return 2;
        }
        std::printf("The door measured: %s/pelvane.exe under Wine.\n", wine_dir.c_str());
    }
    signal(SIGALRM, on_watchdog);
    alarm(kWatchdogS);
    // A door that has ended must not end the bench when it writes to it.
    signal(SIGPIPE, SIG_IGN);

    auto wanted = [&](const char* name) { return ("," + only + ",").find(std::string(",") + name + ",") != std::string::npos; };
    Table table;
    print_machine(o);
    if (wanted("visit")) visit_figures(o, table);
    if (wanted("echo")) echo_figures(o, table);
    if (wanted("wait")) wait_figures(o, table);
    if (wanted("page")) page_figures(o, table);
    table.print();
    return 0;
}
