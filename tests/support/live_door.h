// A door running as a real process while the test acts around it: wait
// for text on the caller's screen, do what another node or the BBS would
// do meanwhile, type the next keys, and finally collect the exit code.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bbs/lib/fixture.h"

class LiveDoor {
public:
    // Starts the tree's door in its directory with SBBSNODE set to the
    // directory of `node` (0: the tree's own node).
    LiveDoor(const bbsfix::BbsTree& tree, const std::vector<std::string>& args = {"EMAIL"}, int node = 0);
    // Starts any program: argv[0] is its path; env sets (a value) or
    // removes (nullopt) variables.
    LiveDoor(const std::vector<std::string>& argv, const std::string& cwd,
             const std::map<std::string, std::optional<std::string>>& env);
    ~LiveDoor();  // a door still running is killed
    LiveDoor(const LiveDoor&) = delete;
    LiveDoor& operator=(const LiveDoor&) = delete;

    // Waits until the caller's output after the last match holds `text`;
    // false on time-out or when the door has ended without showing it.
    bool wait_for(const std::string& text, int timeout_ms = 10000);
    // The same for whichever of `texts` comes first: its index, or -1.
    int wait_for_any(const std::vector<std::string>& texts, int timeout_ms = 10000);
    void type(const std::string& keys);
    void close_input();   // end of input: the caller hangs up
    // Waits for the door to end; its exit code, or -1 (signal, time-out).
    int finish(int timeout_ms = 10000);

    const std::string& caller() const { return caller_; }   // descriptor 2
    const std::string& out() const { return out_; }         // standard output
    // Caller output since the last successful wait_for began looking.
    std::string since_mark() const { return caller_.substr(mark_); }

private:
    void start(const std::vector<std::string>& argv, const std::string& cwd,
               const std::map<std::string, std::optional<std::string>>& env);
    bool pump(int wait_ms);  // reads what is there; false once both outputs closed
    pid_t pid_ = -1;
    int in_ = -1, out_fd_ = -1, err_fd_ = -1;
    std::string caller_, out_;
    size_t mark_ = 0;
    bool exited_ = false;
    int status_ = 0;
};
