// pelvadm check on a tree shared by several machines: the bed's coherent
// mount passes, the same volume mounted with the client's caches on is
// named with the settings it lacks.
#include <sys/mount.h>

#include <filesystem>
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
    EXPECT_NE(r.out.find("(fuse.glusterfs) mounted without direct-io-mode=enable, attribute-timeout=0, "
                         "entry-timeout=0, negative-timeout=0:"),
              std::string::npos)
        << r.out;
}

}  // namespace
