// pelvadm check on a tree shared by several machines: the bed's coherent
// mount passes, the same volume mounted with the client's caches on is
// named with the settings it lacks.
#include <sys/mount.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cluster/cluster_fixture.h"

namespace {

RunResult check(const bbsfix::BbsTree& tree, const std::string& node_dir) {
    RunSpec s;
    s.program = bin_path("pelvadm");
    s.args = {"check", node_dir};
    s.cwd = tree.door_dir();
    return run_program(s.program, s);
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) n++;
    return n;
}

// A second client of the bed's volume on machine A, mounted the way
// GlusterFS mounts by default: every cache on.
class CachingMount {
public:
    CachingMount() : point_(bed::mount_dir().substr(0, bed::mount_dir().size() - 1) + "-caching") {
        std::error_code ec;
        std::filesystem::create_directories(point_, ec);
        RunSpec s;
        s.args = {"-t", "glusterfs", "pelv-gluster:/pelvbbs", point_};
        RunResult r = run_program("/bin/mount", s);
        mounted_ = r.exit_code == 0;
        EXPECT_TRUE(mounted_) << r.out << r.caller;
    }
    ~CachingMount() {
        if (mounted_) umount2(point_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // The same path below this mount instead of the bed's.
    std::string below(const std::string& path) const { return point_ + "/" + path.substr(bed::mount_dir().size()); }

private:
    std::string point_;
    bool mounted_ = false;
};

TEST_F(OnTheBed, CheckNamesTheSettingsACachingMountLacks) {
    auto tree = shared_tree("check", 2);
    RunResult coherent = check(*tree, tree->node_dir());
    // Node, control, data, exec and door directories.
    EXPECT_EQ(count(coherent.out, "(fuse.glusterfs, with the settings for nodes on several machines)"), 5u)
        << coherent.out;
    EXPECT_EQ(coherent.out.find("mounted without"), std::string::npos) << coherent.out;

    CachingMount caching;
    ASSERT_TRUE(caching.mounted());
    RunResult r = check(*tree, caching.below(tree->node_dir()));
    EXPECT_NE(r.out.find("PROBLEM node directory: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(fuse.glusterfs) mounted without direct-io-mode=enable, attribute-timeout=0, "
                         "entry-timeout=0, negative-timeout=0:"),
              std::string::npos)
        << r.out;
    // Such a mount loses messages: a problem, not a warning.
    EXPECT_EQ(r.exit_code, 2) << r.out;
    EXPECT_EQ(count(r.out, "PROBLEM "), count(r.out, "mounted without")) << r.out;
}

// Machine A's client log, as its command line names it.
std::string client_log() {
    std::ifstream in("/proc/" + std::to_string(bed::client_pid('a')) + "/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(in, arg, '\0'))
        if (arg.compare(0, 11, "--log-file=") == 0) return arg.substr(11);
    return "";
}

// The graph is logged once, at the mount: a log grown far beyond it, or
// rotated since, still shows the coherent volume.
TEST_F(OnTheBed, CheckFindsTheGraphOfAGrownOrRotatedLog) {
    auto tree = shared_tree("checklog", 2);
    const std::string log = client_log();
    ASSERT_TRUE(std::filesystem::exists(log)) << log;
    const std::string coherent = "(fuse.glusterfs, with the settings for nodes on several machines)";
    {
        std::ofstream grow(log, std::ios::app | std::ios::binary);
        std::string line = "[2027-01-02 03:00:00.000000 +0000] I [fuse-bridge.c] a line the test adds\n";
        for (size_t n = 0; n < 6u * 1024 * 1024; n += line.size()) grow << line;
    }
    RunResult grown = check(*tree, tree->node_dir());
    EXPECT_EQ(count(grown.out, coherent), 5u) << grown.out;
    EXPECT_EQ(grown.out.find("check its settings"), std::string::npos) << grown.out;

    // Rotated as logrotate does (the client writes on into the old file).
    ASSERT_EQ(std::rename(log.c_str(), (log + ".1").c_str()), 0);
    { std::ofstream fresh(log); }
    RunResult rotated = check(*tree, tree->node_dir());
    std::rename((log + ".1").c_str(), log.c_str());
    EXPECT_EQ(count(rotated.out, coherent), 5u) << rotated.out;
    EXPECT_EQ(rotated.exit_code == 2, rotated.out.find("PROBLEM") != std::string::npos) << rotated.out;
}

}  // namespace
