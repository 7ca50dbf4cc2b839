// Files for tests: a scratch folder removed afterwards, working inside it,
// whole-file bytes in and out, the names below a folder, and running a
// program (no shell) with its standard output captured.
#pragma once

#include <string>
#include <vector>

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Makes `dir` the current directory for the guard's lifetime.
class InDir {
public:
    explicit InDir(const std::string& dir);
    ~InDir();
    InDir(const InDir&) = delete;
    InDir& operator=(const InDir&) = delete;

private:
    std::string saved_;
};

void write_bytes(const std::string& path, const std::string& bytes);
std::string read_bytes(const std::string& path);   // "" when missing
bool exists(const std::string& path);
// Names in a folder and below it (relative, sorted).
std::vector<std::string> tree(const std::string& dir);

// Runs argv[0] with its arguments; the exit status, or -1 when it did not
// exit normally.  Standard output goes to *out when given, else is dropped.
int run_argv(const std::vector<std::string>& argv, std::string* out = nullptr);

// Runs fn in a forked child (for limits that must not touch the test
// process); fn's result is the child's exit status, -1 if it did not exit.
int run_in_child(int (*fn)());
