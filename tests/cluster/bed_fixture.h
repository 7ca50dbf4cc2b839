// The cluster tests' view of the test bed that tests/cluster/bed.sh brings
// up before them: the shared volume's mount point (the same path on every
// machine), and the machines themselves.  Machine A and B are two clients
// of one GlusterFS volume; machine C is a third client kept for the test
// that takes its file server away.  A test process moves itself to a
// machine with enter_machine and starts programs on another through
// nsenter (on_machine).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bed {

// False (with the reason) when the bed is not up.
bool up(std::string* why);
// The volume's mount point, ending in '/'.
std::string mount_dir();
// The pid of machine m's file-system client ('a', 'b' or 'c').
pid_t client_pid(char m);
// Moves this process (it must be single-threaded: the test program itself,
// or a child just forked) to machine m: its mount and network namespace.
bool enter_machine(char m);
// argv run on machine m with `wd` as its working directory there.
std::vector<std::string> on_machine(char m, const std::string& wd, const std::vector<std::string>& argv);
// Mounts the volume on machine m again, after a test ended its client.
bool remount(char m);
// The pid of the volume's brick daemon on the server, 0 when none runs.
pid_t brick_pid();
// Starts the volume's brick again after it was killed (gluster volume
// start ... force on the server); true once the server says so.
bool start_brick();
// Waits until machine m reaches the volume again (a file written there is
// read back); false after timeout_ms.
bool volume_back(char m, int timeout_ms);

// A new, empty folder on the volume for one test: mount_dir() + name + '/'.
// Run from a process on a machine.
std::string fresh_dir(const std::string& name);

}  // namespace bed
