// Internal to the host layer: how a folder's network file system is
// mounted, read from the texts Linux shows in /proc (the mount table, a
// file-system client's command line and its log), so that the sysop's
// tool can say which settings a tree shared by several machines lacks.
#pragma once

#include <string>
#include <vector>

namespace hostmounts {

struct Mount {
    std::string point;     // where it is mounted, unescaped
    std::string type;      // "nfs4", "cifs", "fuse.glusterfs"...
    std::string options;   // the mount's and the file system's options, comma-separated
};

// The mount of /proc/self/mountinfo that holds the real path `path`: the
// one with the longest mount point that is a whole-component prefix.
bool mount_of(const std::string& mountinfo, const std::string& path, Mount& out);

// What a coherent shared tree needs that this mount lacks, one short text
// per setting.  `client_args` are a FUSE client's arguments and
// `client_log` its log (both only looked at for GlusterFS).
std::vector<std::string> missing_settings(const Mount& m, const std::vector<std::string>& client_args,
                                          const std::string& client_log);

// What missing_settings names when the log holds no graph.
constexpr const char* kNoGraph = "the volume's options (no graph in the client's log)";

// The newest "Final graph" a GlusterFS client logged: searched from the end
// of its log `log`, however large, then in the rotated logs beside it
// (`log`.1, `log`-DATE..., not the compressed ones), newest first.  "" when
// none holds one.
std::string newest_graph(const std::string& log);
// The rotated logs beside `log`, newest first.
std::vector<std::string> rotated_logs(const std::string& log);

// True for the mount types missing_settings knows the settings of.
bool knows_settings(const Mount& m);

}  // namespace hostmounts
