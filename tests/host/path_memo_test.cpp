// Full paths resolved while a HostPathMemo keeps the folders on the way:
// the same answers as without it, links of every kind included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/scratch_files.h"

namespace {

std::string full(const std::string& path) {
    char out[1024];
    return host_fullpath(path.c_str(), out, sizeof out) == 0 ? out : "(failed)";
}

TEST(PathMemo, ResolvesAsWithoutIt) {
    ScratchDir dir;
    const std::string d = dir.path();
    ASSERT_EQ(system(("mkdir -p " + d + "/real/ctrl " + d + "/real/data/user " + d + "/other/exec").c_str()), 0);
    ASSERT_EQ(symlink((d + "/real").c_str(), (d + "/abs").c_str()), 0);       // absolute
    ASSERT_EQ(symlink("real", (d + "/rel").c_str()), 0);                      // relative
    ASSERT_EQ(symlink("abs", (d + "/chain").c_str()), 0);                     // a link to a link
    ASSERT_EQ(symlink("../other/exec", (d + "/real/exec").c_str()), 0);       // up and over
    ASSERT_EQ(symlink("loop", (d + "/loop").c_str()), 0);                     // never ends
    const std::vector<std::string> paths = {
        d + "/real/ctrl/", d + "/abs/ctrl/", d + "/rel/data/user/", d + "/chain/exec/", d + "/abs/exec/../ctrl",
        d + "/abs/missing/", d + "/abs/data/user/name.dat", d + "/loop/x", d + "/rel/./ctrl//", d + "/abs/ctrl/..",
    };
    std::vector<std::string> plain;
    for (const std::string& p : paths) plain.push_back(full(p));
    HostPathMemo memo;
    for (int pass = 0; pass < 2; pass++)   // the second from what the first kept
        for (size_t i = 0; i < paths.size(); i++) EXPECT_EQ(full(paths[i]), plain[i]) << paths[i] << " pass " << pass;
}

}  // namespace
