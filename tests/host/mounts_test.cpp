// The mount table and the settings a tree shared by several machines
// needs, as the sysop's tool reads them (texts as Linux shows them).
#include <gtest/gtest.h>
#include <sys/time.h>

#include <string>
#include <vector>

#include "host/posix/mounts.h"
#include "tests/support/scratch_files.h"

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

// Each option as the kernel shows it, alone in an otherwise sound mount:
// near-names are not the names.
TEST(Mounts, NfsOptionsAreWholeWordsAndLocalLocksAreNamed) {
    struct Case {
        const char* options;
        const char* missing;
    } cases[] = {
        {"rw,vers=3,noac,lookupcache=none,local_lock=none", ""},
        {"rw,vers=3,actimeo=0,lookupcache=positive", ""},
        {"rw,vers=3,noac,lookupcache=none,local_lock=all", "local_lock=none; "},    // locks stay on one machine
        {"rw,vers=3,noac,lookupcache=none,local_lock=posix", "local_lock=none; "},
        {"rw,vers=3,noac,lookupcache=none,local_lock=flock", "local_lock=none; "},  // share modes stay local
        {"rw,vers=3,noacl,lookupcache=none", "noac (or actimeo=0); "},              // noacl is not noac
        {"rw,vers=3,acregmin=0,lookupcache=none", "noac (or actimeo=0); "},
        {"rw,vers=3,actimeo=0,lookupcache=all", "lookupcache=none; "},
        {"rw,vers=3,noac,lookupcache=none,nolock", "locks forwarded (no nolock); "},
        {"rw,vers=3,noac,lookupcache=none,nolockd", ""},
    };
    for (const Case& c : cases) {
        Mount m{"/srv/bbs", "nfs", c.options};
        std::string all;
        for (const std::string& s : hostmounts::missing_settings(m, {}, "")) all += s + "; ";
        EXPECT_EQ(all, c.missing) << c.options;
    }
}

// Blank, tab, backslash written as \ooo anywhere in a mount point, the
// last component's end included.
TEST(Mounts, EscapedMountPointsAreReadWhole) {
    const char table[] =
        "22 1 254:0 / / rw - ext4 /dev/vda rw\n"
        "50 22 0:50 / /mnt/ends\\040 rw - nfs f:/a rw,noac,lookupcache=none\n"
        "51 22 0:51 / /mnt/tab\\011in rw - nfs f:/b rw,noac,lookupcache=none\n"
        "52 22 0:52 / /mnt/back\\134slash rw - nfs f:/c rw,noac,lookupcache=none\n"
        "53 22 0:53 / /mnt/\\040\\040 rw - nfs f:/d rw,noac,lookupcache=none\n";
    struct Case {
        const char* path;
        const char* point;
    } cases[] = {
        {"/mnt/ends ", "/mnt/ends "},
        {"/mnt/ends /node1", "/mnt/ends "},
        {"/mnt/ends", "/"},            // not below the mount with the blank
        {"/mnt/tab\tin/x", "/mnt/tab\tin"},
        {"/mnt/back\\slash", "/mnt/back\\slash"},
        {"/mnt/  /data", "/mnt/  "},
    };
    for (const Case& c : cases) {
        Mount m;
        ASSERT_TRUE(hostmounts::mount_of(table, c.path, m)) << c.path;
        EXPECT_EQ(m.point, c.point) << c.path;
    }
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

const char kCachingGraph[] =
    "[2026-12-21 09:00:00] I [graph.c] Final graph:\n"
    "+------------------------------------------------------------------------------+\n"
    "  5:     type performance/write-behind\n"
    "+------------------------------------------------------------------------------+\n";

std::string filler(size_t bytes) {
    std::string line = "[2026-12-22 10:00:01] I [fuse-bridge.c] a line of the client's log, as it grows\n";
    std::string out;
    while (out.size() < bytes) out += line;
    return out;
}

// Whatever lies between the graph and the end of the log, and wherever a
// 1 MiB boundary falls in the graph, the newest graph is the one read.
TEST(Mounts, TheNewestGraphIsFoundHoweverLargeTheLog) {
    ScratchDir dir;
    const std::string log = dir / "srv-bbs.log";
    const size_t mib = 1 << 20;
    const size_t graph = sizeof kCoherentLog - 1;
    for (size_t after : {size_t(0), size_t(100), mib - graph / 2, mib - 5, mib, 6 * mib, 6 * mib + graph / 3}) {
        SCOPED_TRACE(after);
        write_bytes(log, std::string(kCachingGraph) + filler(3 * mib) + kCoherentLog + filler(after));
        std::string found = hostmounts::newest_graph(log);
        EXPECT_EQ(found.compare(0, 12, "Final graph:"), 0);
        EXPECT_NE(found.find("type performance/io-threads\n"), std::string::npos);
        EXPECT_EQ(found.find("write-behind"), std::string::npos);
    }
    write_bytes(log, filler(3 * mib));
    EXPECT_EQ(hostmounts::newest_graph(log), "");
    EXPECT_EQ(hostmounts::newest_graph(dir / "missing.log"), "");
}

void set_mtime(const std::string& path, long seconds) {
    struct timeval t[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimes(path.c_str(), t), 0);
}

// After a rotation the client goes on in a fresh log that holds no graph:
// the rotated logs beside it are read, newest first, compressed ones not.
TEST(Mounts, TheNewestGraphIsFoundAfterTheLogWasRotated) {
    ScratchDir dir;
    const std::string log = dir / "srv-bbs.log";
    write_bytes(log, filler(1000));
    write_bytes(dir / "srv-bbs.log.1", std::string(kCachingGraph) + kCoherentLog + filler(2 << 20));
    write_bytes(dir / "srv-bbs.log.2", kCachingGraph);
    write_bytes(dir / "srv-bbs.log.3.gz", "\x1f\x8b not text");
    write_bytes(dir / "srv-bbs.logs", kCachingGraph);           // another file
    write_bytes(dir / "other.log.1", kCachingGraph);
    set_mtime(dir / "srv-bbs.log.1", 2000000000);
    set_mtime(dir / "srv-bbs.log.2", 1900000000);
    EXPECT_EQ(hostmounts::rotated_logs(log),
              (std::vector<std::string>{dir / "srv-bbs.log.1", dir / "srv-bbs.log.2"}));
    EXPECT_NE(hostmounts::newest_graph(log).find("io-threads"), std::string::npos);

    // Dated names; the newest of them counts, whatever its name sorts as.
    write_bytes(dir / "srv-bbs.log-20261220", kCoherentLog);
    write_bytes(dir / "srv-bbs.log-20261230", kCachingGraph);
    set_mtime(dir / "srv-bbs.log-20261220", 2100000000);
    set_mtime(dir / "srv-bbs.log-20261230", 1800000000);
    EXPECT_EQ(hostmounts::rotated_logs(log)[0], dir / "srv-bbs.log-20261220");
    EXPECT_NE(hostmounts::newest_graph(log).find("io-threads"), std::string::npos);
    set_mtime(dir / "srv-bbs.log-20261230", 2200000000);
    EXPECT_NE(hostmounts::newest_graph(log).find("write-behind"), std::string::npos);

    // A graph in the current log wins over every rotated one.
    write_bytes(log, std::string(kCoherentLog) + filler(100));
    EXPECT_EQ(hostmounts::newest_graph(log).find("write-behind"), std::string::npos);
}

}  // namespace
