// The door runner: fork/exec with pipes on descriptors 0, 1 and 2, a poll
// loop that feeds the keys and collects both outputs, a time limit.
#include "tests/support/door_runner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// Runs a program as a child process and gathers what it writes. run_door fills in the tree's
// program, directory and node variable and passes the result to run_program, which forks, feeds
// the input and reads both outputs in one poll loop, while child does the work between fork and
// exec. The loop ends when both outputs are closed and the child has been reaped, when the time
// limit is reached, or when poll fails.
int ms_left(Clock::time_point until) {
    auto d = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    // Held at 0 because poll takes a negative time as waiting for ever.
    return d < 0 ? 0 : static_cast<int>(d);
}

// Keeps the parent's pipe ends from surviving the exec; a program holding a copy of its own
// input's write end would never see end of input.
void set_cloexec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

// Never returns. A failed chdir ends with 126 and a failed exec with 127, which the parent sees as
// ordinary exit codes. _exit skips the exit handlers and stdio buffers copied from the test
// process.
[[noreturn]] void child(const std::string& program, const RunSpec& spec, int in[2], int out[2], int err[2]) {
    signal(SIGPIPE, SIG_DFL);   // the test process ignores it; the program starts clean
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Only 0, 1 and 2 stay: a daemon the program starts (a tmux server)
    // must not keep the pipes open and hold the runner until its limit.
    for (int fd : {in[0], out[1], err[1]})
        if (fd > 2) close(fd);
    // Has to follow the dup2 calls, which would open these descriptors again.
    for (int fd : spec.closed_fds) close(fd);
    if (!spec.cwd.empty() && chdir(spec.cwd.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : spec.env) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : spec.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

}  // namespace

std::string bin_dir() { return PELV_BIN_DIR; }
std::string bin_path(const std::string& program) { return bin_dir() + "/" + program; }

bbsfix::TreeOptions built_tree_options() {
    bbsfix::TreeOptions o;
    o.bin_dir = bin_dir();
    return o;
}

RunResult run_program(const std::string& program, const RunSpec& spec) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("runner: pipe failed");
    for (int fd : {in[1], out[0], err[0]}) set_cloexec(fd);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("runner: fork failed");
    if (pid == 0) child(program, spec, in, out, err);
    // While the parent held a write end of an output pipe, reading that pipe would never report
    // end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A door that stops reading must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    // A blocking write of many keys could stall while the program itself is stuck on a full output
    // pipe that only this loop empties.
    fcntl(in[1], F_SETFL, O_NONBLOCK);

    RunResult r;
    const auto deadline = Clock::now() + std::chrono::milliseconds(spec.timeout_ms);
    std::string pending = spec.keys;
    size_t piece = 0;
    auto piece_due = Clock::now();
    bool piece_armed = false;
    int fd_in = in[1], fd_out = out[0], fd_err = err[0];
    bool exited = false;
    int status = 0;

    auto close_input = [&] {
        if (fd_in >= 0) {
            close(fd_in);
            fd_in = -1;
        }
    };

    while (fd_out >= 0 || fd_err >= 0 || !exited) {
        // Move the next piece into the pending bytes when it is due.
        if (pending.empty() && piece < spec.pieces.size()) {
            const KeyPiece& p = spec.pieces[piece];
            // The delay counts from the moment this piece has its turn, not from the sight of its
            // text, and both conditions must hold. With a delay of 500 ms and the text arriving
            // after 800 ms, the piece goes out at about 800 ms.
            if (!piece_armed) {
                piece_due = Clock::now() + std::chrono::milliseconds(p.delay_ms);
                piece_armed = true;
            }
            // Searches all the caller output so far, so text that came before this piece's turn
            // also counts.
            bool seen = p.after_output.empty() || r.caller.find(p.after_output) != std::string::npos;
            if (seen && Clock::now() >= piece_due) {
                pending = p.bytes;
                piece++;
                piece_armed = false;
            }
        }
        if (pending.empty() && piece >= spec.pieces.size() && !spec.leave_open) close_input();

        struct pollfd fds[3];
        int n = 0;
        int i_out = -1, i_err = -1, i_in = -1;
        if (fd_out >= 0) { fds[n] = {fd_out, POLLIN, 0}; i_out = n++; }
        if (fd_err >= 0) { fds[n] = {fd_err, POLLIN, 0}; i_err = n++; }
        if (fd_in >= 0 && !pending.empty()) { fds[n] = {fd_in, POLLOUT, 0}; i_in = n++; }

        int wait_ms = ms_left(deadline);
        // At least 1 ms, or an overdue piece still waiting for its text would make the loop spin.
        if (piece_armed) wait_ms = std::min(wait_ms, std::max(1, ms_left(piece_due)));
        // With both outputs closed, poll has nothing that reports the program's end, so short
        // waits bring the loop round to waitpid.
        if (n == 0 || (fd_out < 0 && fd_err < 0)) wait_ms = std::min(wait_ms, 10);
        if (ms_left(deadline) == 0) {
            r.timed_out = true;
            break;
        }
        int pr = poll(fds, static_cast<nfds_t>(n), wait_ms);
        if (pr < 0 && errno != EINTR) break;

        char buf[4096];
        auto drain = [&](int idx, int& fd, std::string& into) {
            // A hang-up can be reported without POLLIN; the read then returns 0 and the descriptor
            // is closed.
            if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
            ssize_t got = read(fd, buf, sizeof buf);
            if (got > 0)
                into.append(buf, static_cast<size_t>(got));
            else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                close(fd);
                fd = -1;
            }
        };
        if (pr > 0) {
            drain(i_out, fd_out, r.out);
            drain(i_err, fd_err, r.caller);
            if (i_in >= 0 && (fds[i_in].revents & (POLLOUT | POLLERR | POLLHUP))) {
                ssize_t put = write(fd_in, pending.data(), pending.size());
                if (put > 0)
                    pending.erase(0, static_cast<size_t>(put));
                else if (put < 0 && errno != EAGAIN && errno != EINTR) {
                    pending.clear();   // the program closed its input
                    close_input();
                }
            }
        }
        // The loop goes on after the program has ended until both outputs reach end of file, so
        // its last bytes are collected.
        if (!exited && waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            close_input();
        }
    }

    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        r.timed_out = true;
    }
    close_input();
    if (fd_out >= 0) close(fd_out);
    if (fd_err >= 0) close(fd_err);
    // The time limit overrides a status already collected: a program that ended while another
    // process held its output open also counts as timed out.
    if (r.timed_out) {
        r.exit_code = -1;
        r.signal = SIGKILL;
    } else if (WIFEXITED(status)) {
        r.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
    }
    return r;
}

RunResult run_door(const bbsfix::BbsTree& tree, const RunSpec& spec) {
    RunSpec s = spec;
    if (s.program.empty()) s.program = tree.door_path();
    if (s.cwd.empty()) s.cwd = tree.door_dir();
    // An SBBSNODE given in spec.env takes precedence over the tree's node directory, but with
    // set_sbbsnode false the variable is removed even if given there.
    if (s.set_sbbsnode && !s.env.count("SBBSNODE")) s.env["SBBSNODE"] = tree.node_dir();
    if (!s.set_sbbsnode) s.env["SBBSNODE"] = std::nullopt;
    return run_program(s.program, s);
}

std::string read_left(const std::string& dir, const std::string& name) {
    auto p = bbsfix::BbsTree::find_nocase(dir, name);
    return p ? bbsfix::BbsTree::read_file(*p) : std::string();
}

bool left_exists(const std::string& dir, const std::string& name) {
    return bbsfix::BbsTree::find_nocase(dir, name).has_value();
}
