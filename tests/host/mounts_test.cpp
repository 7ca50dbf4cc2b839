// The mount table and the settings a tree shared by several machines
// needs, as the sysop's tool reads them (texts as Linux shows them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/posix/mounts.h"

using hostmounts::Mount;

namespace {

// Feeds a fixed mount table to hostmounts::mount_of, which finds the mount holding a path, and
// hands that mount to missing_settings with a client's arguments and log text. No real mount is
// looked at, so results do not depend on the machine. The helpers mount_point and missing flatten
// each answer into one string that a test compares whole, so changing a row's options changes what
// the settings tests expect.
const char kMountInfo[] =
    "22 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
    "40 22 0:41 / /srv/bbs rw,relatime - fuse.glusterfs files:/bbs rw,user_id=0,allow_other\n"
    "41 40 0:42 / /srv/bbs/data rw,relatime shared:7 - nfs4 files:/data "
    "rw,vers=4.2,noac,lookupcache=none,local_lock=none\n"
    "42 22 0:43 / /srv/bbs2 rw - cifs //files/bbs rw,cache=strict,actimeo=1,nobrl\n"
    "43 22 0:44 / /mnt/with\\040blank rw - nfs files:/x rw,actimeo=0,lookupcache=positive,nolock\n";

std::string mount_point(const std::string& path) {
    Mount m;
    return hostmounts::mount_of(kMountInfo, path, m) ? m.point + " " + m.type : "none";
}

TEST(Mounts, TheLongestWholeComponentPrefixHoldsThePath) {
    struct Case {
        const char* path;
        const char* mount;
    } cases[] = {
        {"/srv/bbs/ctrl", "/srv/bbs fuse.glusterfs"},
        {"/srv/bbs", "/srv/bbs fuse.glusterfs"},
        {"/srv/bbs/data/msgs", "/srv/bbs/data nfs4"},
        {"/srv/bbs2/node1", "/srv/bbs2 cifs"},          // not below /srv/bbs
        {"/srv/bbsx", "/ ext4"},
        {"/mnt/with blank/xtrn", "/mnt/with blank nfs"},  // \040 in the table
    };
    // A match must end at a whole component: /srv/bbs2/node1 begins with the letters /srv/bbs but
    // belongs to the cifs mount, and /srv/bbsx falls back to the root.
    for (const Case& c : cases) EXPECT_EQ(mount_point(c.path), c.mount) << c.path;
}

std::string missing(const std::string& path, const std::vector<std::string>& args = {},
                    const std::string& log = "") {
    Mount m;
    if (!hostmounts::mount_of(kMountInfo, path, m)) return "no mount";
    std::string all;
    // Each setting is closed with "; ", so an empty result means nothing is missing, and the order
    // of the settings is part of the expectation.
    for (const std::string& s : hostmounts::missing_settings(m, args, log)) all += s + "; ";
    return all;
}

TEST(Mounts, NfsAndSmbSettingsComeFromTheMountOptions) {
    EXPECT_EQ(missing("/srv/bbs/data"), "");
    // actimeo=0 and lookupcache=positive pass, which leaves nolock as the one complaint.
    EXPECT_EQ(missing("/mnt/with blank"), "locks forwarded (no nolock); ");
    EXPECT_EQ(missing("/srv/bbs2"), "cache=none; actimeo=0; byte-range locks forwarded (no nobrl); ");
    Mount local;
    // No row names /home, so the root's ext4 row answers.
    ASSERT_TRUE(hostmounts::mount_of(kMountInfo, "/home", local));
    EXPECT_FALSE(hostmounts::knows_settings(local));
}

const char kCoherentLog[] =
    "[2026-12-22 10:00:00] I [graph.c] Final graph:\n"
    "+------------------------------------------------------------------------------+\n"
    "  1: volume bbs-client-0\n"
    "  2:     type protocol/client\n"
    " 33:     type performance/io-threads\n"
    "+------------------------------------------------------------------------------+\n";

TEST(Mounts, GlusterSettingsComeFromTheClientAndItsLastGraph) {
    // The entry timeout comes as two arguments, the others with an equals sign; both spellings
    // must be understood.
    const std::vector<std::string> coherent = {"/usr/sbin/glusterfs", "--direct-io-mode=enable",
                                               "--attribute-timeout=0", "--entry-timeout", "0",
                                               "--negative-timeout=0", "--volfile-id=/bbs", "/srv/bbs"};
    EXPECT_EQ(missing("/srv/bbs", coherent, kCoherentLog), "");
    // An older graph with caches, then the coherent one: the last counts.
    std::string caching =
        "Final graph:\n+-----\n  5:     type performance/write-behind\n  6:     type performance/md-cache\n"
        "+-----\n";
    EXPECT_EQ(missing("/srv/bbs", coherent, caching + kCoherentLog), "");
    // The same two graphs in the other order: now the caching one is last, and its md-cache layer
    // is reported under the option name performance.stat-prefetch.
    EXPECT_EQ(missing("/srv/bbs", coherent, kCoherentLog + caching),
              "volume option performance.write-behind off; volume option performance.stat-prefetch off; ");
    // An option that is absent counts like one with a wrong value: the timeout of 600 and the
    // three options not given are all listed.
    EXPECT_EQ(missing("/srv/bbs", {"/usr/sbin/glusterfs", "--attribute-timeout=600", "/srv/bbs"}, kCoherentLog),
              "direct-io-mode=enable; attribute-timeout=0; entry-timeout=0; negative-timeout=0; ");
    EXPECT_EQ(missing("/srv/bbs", coherent, "no graph here\n"),
              "the volume's options (no graph in the client's log); ");
}

}  // namespace
