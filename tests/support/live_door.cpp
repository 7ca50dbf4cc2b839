// The live door (see live_door.h): fork/exec with pipes on 0, 1 and 2.
#include "tests/support/live_door.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// Keeps a child process running while a test talks to it step by step. start sets up the pipes and
// the child, type writes keys, and pump does all the reading, adding to out_ and caller_. The
// waiting calls and finish run pump until a text turns up, the child ends or time runs out. Output
// is collected only during those calls.
int ms_until(Clock::time_point t) {
    auto d = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return d < 0 ? 0 : static_cast<int>(d);
}

}  // namespace

// A node_number of 0 or less selects the tree's default node directory.
LiveDoor::LiveDoor(const bbsfix::BbsTree& tree, const std::vector<std::string>& args, int node_number) {
    std::vector<std::string> argv = {tree.door_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string node = node_number > 0 ? tree.node_dir_for(node_number) : tree.node_dir();
    start(argv, tree.door_dir(), {{"SBBSNODE", node}});
}

LiveDoor::LiveDoor(const std::vector<std::string>& argv, const std::string& cwd,
                   const std::map<std::string, std::optional<std::string>>& env) {
    start(argv, cwd, env);
}

// The first element of args is both the program to run and its argv[0]; execv does not search
// PATH, so it must be a usable path.
void LiveDoor::start(const std::vector<std::string>& args, const std::string& dir,
                     const std::map<std::string, std::optional<std::string>>& env) {
    int in[2], out[2], err[2];
    if (args.empty() || pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
        throw std::runtime_error("live door: pipe");
    for (int fd : {in[1], out[0], err[0]}) fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("live door: fork");
    if (pid_ == 0) {
        signal(SIGPIPE, SIG_DFL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], out[1], err[1]})
            if (fd > 2) close(fd);
        if (chdir(dir.c_str()) != 0) _exit(126);
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Lets a write to a door that has closed its input fail in type instead of killing the test
    // process.
    signal(SIGPIPE, SIG_IGN);
    in_ = in[1];
    out_fd_ = out[0];
    err_fd_ = err[0];
}

// Kills only a child that finish has not reaped, since a reaped process number may already belong
// to another process.
LiveDoor::~LiveDoor() {
    if (!exited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    for (int fd : {in_, out_fd_, err_fd_})
        if (fd >= 0) close(fd);
}

// Does one poll and at most one read of 4096 bytes per pipe. False means both outputs are closed;
// a timeout or an interrupted poll still gives true, so callers must keep their own time limit.
bool LiveDoor::pump(int wait_ms) {
    struct pollfd fds[2];
    int n = 0;
    if (out_fd_ >= 0) fds[n++] = {out_fd_, POLLIN, 0};
    if (err_fd_ >= 0) fds[n++] = {err_fd_, POLLIN, 0};
    if (n == 0) return false;
    if (poll(fds, static_cast<nfds_t>(n), wait_ms) <= 0) return true;
    char buf[4096];
    for (int i = 0; i < n; i++) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        // A reference to the member itself, so that the -1 set on closing is seen by later calls.
        int& fd = fds[i].fd == out_fd_ ? out_fd_ : err_fd_;
        std::string& into = fds[i].fd == out_fd_ ? out_ : caller_;
        ssize_t got = read(fd, buf, sizeof buf);
        if (got > 0) {
            into.append(buf, static_cast<size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            close(fd);
            fd = -1;
        }
    }
    return out_fd_ >= 0 || err_fd_ >= 0;
}

bool LiveDoor::wait_for(const std::string& text, int timeout_ms) { return wait_for_any({text}, timeout_ms) == 0; }

int LiveDoor::wait_for_any(const std::vector<std::string>& texts, int timeout_ms) {
    auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // The earliest of the texts after the mark; the mark moves past it.
    auto found = [&]() {
        int best = -1;
        size_t best_at = std::string::npos;
        for (size_t i = 0; i < texts.size(); i++) {
            size_t at = caller_.find(texts[i], mark_);
            // npos is the largest value, so a text not found never wins, and a tie goes to the
            // earlier entry. With the mark at 0 and "Name: Pass: " received, waiting for {"Pass:",
            // "Name:"} returns 1 and moves the mark to 5, so a later wait for "Pass:" still
            // succeeds.
            if (at < best_at) {
                best_at = at;
                best = static_cast<int>(i);
            }
        }
        if (best >= 0) mark_ = best_at + texts[static_cast<size_t>(best)].size();
        return best;
    };
    for (;;) {
        int which = found();
        if (which >= 0) return which;
        // Looks once more, because the last pump may have brought the text; -1 means it did not
        // come.
        if (!pump(ms_until(until)) || ms_until(until) == 0) return found();
    }
}

// Repeats after partial writes and gives up silently when the input is closed or a write fails, so
// the caller is not told of lost keys.
void LiveDoor::type(const std::string& keys) {
    size_t done = 0;
    while (in_ >= 0 && done < keys.size()) {
        ssize_t w = write(in_, keys.data() + done, keys.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
}

void LiveDoor::close_input() {
    if (in_ >= 0) close(in_);
    in_ = -1;
}

// Returns the exit code, or -1 when time runs out or a signal ended the child. After a timeout the
// child is left running, and finish may be called again.
int LiveDoor::finish(int timeout_ms) {
    auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!exited_) {
        if (waitpid(pid_, &status_, WNOHANG) == pid_) {
            exited_ = true;
            break;
        }
        if (ms_until(until) == 0) return -1;
        // Reading while waiting keeps the child from blocking on a full pipe. Once both outputs
        // are closed pump returns at once, and the short sleep keeps the loop from spinning.
        if (!pump(10)) usleep(2000);
    }
    // What the door wrote before it ended, without waiting on a pipe that
    // a program it started might still hold.
    auto drain_until = Clock::now() + std::chrono::milliseconds(1000);
    while (pump(10) && ms_until(drain_until) > 0) {
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}
