// Fixture of the converter's tests (see cnv_fixture.h).
#include "tests/cnv/cnv_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

// Tests compare a run's output with this text byte for byte, so the leading newline, the bell and
// the blanks before two of the line ends all count.
const char* const kCnvClosing =
    "\n\aFeel free to delete the USER[#].ADD files.  They are not used \n"
    "with Pelvane 2.0.  They have been converted to PV[#].ADD \n"
    "files to allow larger user bases.\n";

// mkdtemp overwrites the six X's in place, so it needs a writable string of its own; path_ is set
// only once the directory exists.
CnvDir::CnvDir() {
    std::string tmpl = (fs::temp_directory_path() / "pelvcnv-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

// Owner rights are added back first, so that a directory a test has locked can still be emptied.
// Both calls report through ec, because a destructor must not throw.
CnvDir::~CnvDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void CnvDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(path_ + "/" + name, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as "<missing>" and an empty one as "", so a comparison tells the two apart.
std::string CnvDir::read(const std::string& name) const {
    std::ifstream f(path_ + "/" + name, std::ios::binary);
    if (!f) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(f), {});
}

bool CnvDir::exists(const std::string& name) const {
    return fs::exists(path_ + "/" + name);
}

std::vector<std::string> CnvDir::names() const {
    std::vector<std::string> list;
    for (const auto& e : fs::directory_iterator(path_))
        list.push_back(e.path().filename().string());
    // Directory order is unspecified. The sort is by byte value, so capitals come before small
    // letters: "User5.Add" stands before "pv5.add".
    std::sort(list.begin(), list.end());
    return list;
}

CnvRun run_cnv(const CnvDir& dir, const std::vector<std::string>& args,
               long file_size_limit) {
    std::string program = PELV_BIN_DIR "/pelvcnv";
    std::vector<char*> argv;
    argv.push_back(program.data());
    // argv points into these strings, so the vector must neither grow nor go away before execv.
    std::vector<std::string> copies(args);
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        if (in >= 0) dup2(in, 0);
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        if (file_size_limit >= 0) {
            // An ignored signal stays ignored across execv, so a write past the limit returns an
            // error to the converter instead of killing it.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit rl;
            rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(file_size_limit);
            setrlimit(RLIMIT_FSIZE, &rl);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent must drop its write end, or the read loop below would never see end of file.
    close(fds[1]);
    CnvRun run;
    char buf[4096];
    // The pipe is emptied before waitpid: a child blocked on a full pipe would never exit.
    for (;;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.out.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A run ended by a signal leaves code at -1; exit codes 126 and 127 mean that chdir or execv
    // failed in the child.
    if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}
