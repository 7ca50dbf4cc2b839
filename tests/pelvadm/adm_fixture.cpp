// Finding and running the programs nobody here wrote.
#include "tests/pelvadm/adm_fixture.h"

#include <unistd.h>

std::string installed(const std::string& program) {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        std::string p = std::string(dir) + program;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

int run_tool(const std::vector<std::string>& argv, std::string& out) {
    out.clear();
    return run_argv(argv, &out);
}
