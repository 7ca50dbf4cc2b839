// Fixture of the converter's tests: a temporary door directory with old
// and new files, and a run of the built converter inside it.
#pragma once

#include <string>
#include <vector>

class CnvDir {
public:
    CnvDir();
    ~CnvDir();
    CnvDir(const CnvDir&) = delete;
    CnvDir& operator=(const CnvDir&) = delete;

    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;   // "<missing>" if none
    bool exists(const std::string& name) const;
    std::vector<std::string> names() const;            // sorted

private:
    std::string path_;
};

struct CnvRun {
    std::string out;   // everything written to standard output
    int code = -1;     // exit code, or -1 when ended by a signal
    int signal = 0;
};

// Runs the built converter in dir with the given arguments (after the
// program name).  file_size_limit >= 0 caps the size of every file the run
// writes (writes beyond it fail; the signal is ignored).
CnvRun run_cnv(const CnvDir& dir, const std::vector<std::string>& args,
               long file_size_limit = -1);

// The three lines every completed run ends with.
extern const char* const kCnvClosing;
