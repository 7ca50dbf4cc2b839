// The last words before the door ends reach a caller whose channel is a
// terminal: the caller's channel is standard error, and when it is a
// terminal device (a pty of a telnet server, a serial line) the door
// waits at its exit until what it wrote there has gone out (tcdrain),
// after its last write.  The real door is traced (strace) with standard
// error on a pty and standard output on a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/door_runner.h"

namespace {

using bbsfix::BbsTree;

const char kStrace[] = "/usr/bin/strace";

// Runs the door on a visit that ends at once (its input closed: a lost
// carrier), standard error on a new pty, standard output on a pipe, under
// strace; returns the trace.
std::string traced_visit(const BbsTree& tree, const std::string& trace) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "";
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return "";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(slave, 2);
        for (int fd : {in[0], in[1], out[0], out[1], slave, master}) close(fd);
        if (chdir(tree.door_dir().c_str()) != 0) _exit(126);
        setenv("SBBSNODE", tree.node_dir().c_str(), 1);
        const std::string door = tree.door_path();
        execl(kStrace, "strace", "-qq", "-y", "-e", "trace=write,ioctl", "-o", trace.c_str(), door.c_str(), "EMAIL",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(in[1]);   // no key: the visit ends as on a lost carrier
    close(out[1]);
    close(slave);
    // Both outputs are read to their ends, so the door never waits on them.
    char buf[4096];
    struct pollfd fds[2] = {{master, POLLIN, 0}, {out[0], POLLIN, 0}};
    int open_fds = 2;
    while (open_fds > 0 && poll(fds, 2, 20000) > 0) {
        for (auto& f : fds) {
            if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (read(f.fd, buf, sizeof buf) <= 0) {
                close(f.fd);
                f.fd = -1;
                open_fds--;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream t(trace);
    std::stringstream text;
    text << t.rdbuf();
    return text.str();
}

TEST(ExitDrain, TheCallersTerminalIsDrainedAfterTheLastWrite) {
    if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed: the exit's drain is not checked";
    BbsTree tree(built_tree_options());
    const std::string trace = traced_visit(tree, tree.root() + "trace.txt");
    ASSERT_FALSE(trace.empty());
    std::istringstream lines(trace);
    int writes_to_caller = 0, drained = 0, writes_after_drain = 0;
    bool pipe_drained = false;
    for (std::string line; std::getline(lines, line);) {
        const bool to_caller = line.rfind("write(2</dev/pts/", 0) == 0;
        const bool caller_drain = line.rfind("ioctl(2</dev/pts/", 0) == 0 && line.find("TCSBRK, 1") != std::string::npos;
        if (line.rfind("ioctl(1", 0) == 0 && line.find("TCSBRK") != std::string::npos) pipe_drained = true;
        if (to_caller) (drained ? writes_after_drain : writes_to_caller)++;
        if (caller_drain) drained++;
    }
    EXPECT_GT(writes_to_caller, 0) << trace.substr(0, 2000);
    EXPECT_EQ(drained, 1) << "the caller's terminal (standard error) drained once, at the exit";
    EXPECT_EQ(writes_after_drain, 0) << "nothing written to the caller after the drain";
    EXPECT_FALSE(pipe_drained) << "standard output is a pipe: nothing to drain";
}

}  // namespace
