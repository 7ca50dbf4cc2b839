// A program under measurement as a real child process: keys into its
// standard input through a pipe, its standard error (the caller's channel)
// read back through another pipe, standard output discarded, optionally a
// report pipe on descriptor 3, and at the end its exit status.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Monotonic clock in nanoseconds.
int64_t now_ns();
void sleep_us(long us);

struct ChildSpec {
    std::vector<std::string> argv;              // argv[0] is the program path
    std::string cwd;                            // "" = the bench's own
    std::map<std::string, std::string> env;     // set on top of the bench's
    std::string input;                          // in the pipe before the start
    bool keep_input_open = false;               // else the input ends there
    bool report = false;                        // descriptor 3: a pipe to the bench
};

struct ChildExit {
    bool ok = false;          // reaped (not timed out)
    bool timed_out = false;
    int code = -1;            // exit code, -1 when killed by a signal
    int signal = 0;
    std::string report;       // what the child wrote to descriptor 3
};

class Child {
public:
    Child() = default;
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // false (with a reason) when the pipes or the process cannot be made.
    bool start(const ChildSpec& spec, std::string& error);
    int pid() const { return pid_; }

    bool send(const std::string& bytes);     // to its standard input
    void close_input();

    // Waits at most timeout_ms for output and appends what is there.
    // Returns the bytes read, 0 on time-out, -1 at the end of the output.
    long read_some(std::string& out, int timeout_ms);
    // Reads until `out` ends with `tail`; false on time-out or end.
    bool read_until_tail(std::string& out, const std::string& tail, int timeout_ms);
    // Reads until no byte has come for quiet_ms (at most timeout_ms).
    void read_until_quiet(std::string& out, int quiet_ms, int timeout_ms);

    // Waits for the end (killing it after timeout_ms), then collects the
    // rest of its output into `out`.
    ChildExit wait(int timeout_ms, std::string* out = nullptr);

    // Processor time used so far, in seconds (-1 when not readable).
    double cpu_seconds() const;
    // Times it has given up the processor so far (voluntary context
    // switches, -1 when not readable): its wake-ups while it waits.
    long wakeups() const;

private:
    void drain(std::string* out, int timeout_ms);
    int pid_ = -1;
    int in_fd_ = -1;
    int err_fd_ = -1;
    int pidfd_ = -1;
    int report_fd_ = -1;
    bool reaped_ = false;
};
