// Helpers of the host layer tests: a scratch directory, whole-file read and
// write, a second process that holds a lock until told to let go, and a
// guard that puts the real system-call table back.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "host/host.h"

namespace hosttest {

// A fresh directory under TMPDIR, removed with everything in it.
class ScratchDir {
public:
    ScratchDir() {
        const char* t = getenv("TMPDIR");
        std::string templ = std::string(t && *t ? t : "/tmp") + "/pelv-host-XXXXXX";
        char buf[512];
        snprintf(buf, sizeof buf, "%s", templ.c_str());
        if (mkdtemp(buf)) {
            char* real = realpath(buf, nullptr);
            path_ = real ? real : buf;
            free(real);
        }
    }
    ~ScratchDir() { remove_tree(path_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

    void mkdir(const std::string& rel) const { ::mkdir((*this / rel).c_str(), 0755); }
    void write(const std::string& rel, const std::string& data) const {
        FILE* f = fopen((*this / rel).c_str(), "wb");
        if (!f) return;
        fwrite(data.data(), 1, data.size(), f);
        fclose(f);
    }
    std::string read(const std::string& rel) const {
        FILE* f = fopen((*this / rel).c_str(), "rb");
        if (!f) return "<missing>";
        std::string s;
        char b[4096];
        size_t n;
        while ((n = fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
        fclose(f);
        return s;
    }
    bool exists(const std::string& rel) const {
        struct stat st;
        return lstat((*this / rel).c_str(), &st) == 0;
    }
    // Every name in a folder (hidden ones included).
    std::set<std::string> names(const std::string& rel = "") const {
        std::set<std::string> out;
        DIR* d = opendir(rel.empty() ? path_.c_str() : (*this / rel).c_str());
        if (!d) return out;
        while (struct dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.insert(e->d_name);
        closedir(d);
        return out;
    }

private:
    static void remove_tree(const std::string& p) {
        if (p.empty()) return;
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) return;
        if (S_ISDIR(st.st_mode)) {
            if (DIR* d = opendir(p.c_str())) {
                while (struct dirent* e = readdir(d)) {
                    std::string n = e->d_name;
                    if (n != "." && n != "..") remove_tree(p + "/" + n);
                }
                closedir(d);
            }
            rmdir(p.c_str());
        } else {
            unlink(p.c_str());
        }
    }
    std::string path_;
};

// A second process that runs `take` (which opens and locks something with
// the host layer), reports whether it worked, and keeps everything it holds
// until release() or destruction.
class Holder {
public:
    explicit Holder(const std::function<bool()>& take) {
        int ready[2], go[2];
        if (pipe(ready) != 0 || pipe(go) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(go[1]);
            char r = take() ? 'y' : 'n';
            if (write(ready[1], &r, 1) != 1) _exit(2);
            char c;
            while (read(go[0], &c, 1) < 0 && errno == EINTR) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(go[0]);
        go_ = go[1];
        char r = 'n';
        ssize_t n;
        do {
            n = ::read(ready[0], &r, 1);
        } while (n < 0 && errno == EINTR);
        close(ready[0]);
        ok_ = n == 1 && r == 'y';
    }
    ~Holder() { release(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool ok() const { return ok_; }
    // Lets go: the child exits, and its locks go with it.
    void release() {
        if (go_ >= 0) close(go_);
        go_ = -1;
        if (pid_ > 0) {
            int st;
            while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
            }
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int go_ = -1;
    bool ok_ = false;
};

// Puts the real system calls back whatever a test installed.
struct SysGuard {
    SysGuard() : saved(host_sys) {}
    ~SysGuard() { host_sys = saved; }
    HostSys saved;
};

}  // namespace hosttest
