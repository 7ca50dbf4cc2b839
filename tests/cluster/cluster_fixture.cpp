// Trees on the shared volume and programs run on another machine.
#include "tests/cluster/cluster_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

std::unique_ptr<bbsfix::BbsTree> shared_tree(const std::string& name, int nodes) {
    bbsfix::TreeOptions o = built_tree_options();
    o.nodes = nodes;
    o.node = 1;
    o.users.clear();
    for (int n = 1; n <= nodes; n++) o.users.push_back("Caller " + std::to_string(n));
    o.caller.user_name = o.users[0];
    o.caller.user_number = 1;
    o.caller.terminal = bbsfix::Terminal::Plain;
    auto tree = std::make_unique<bbsfix::BbsTree>(o, bed::fresh_dir(name));
    for (int n = 2; n <= nodes; n++) {
        bbsfix::CallerProfile p = o.caller;
        p.node_num = n;
        p.user_number = n;
        p.user_name = o.users[static_cast<size_t>(n - 1)];
        tree->write_dropfile_for(n, p);
    }
    for (int n = 1; n <= nodes; n++) tree->set_node_status(n, 3, 8, static_cast<uint16_t>(n));
    tree->write_config("TimeZone TZ=UTC0\r\n");
    return tree;
}

RunResult program_on(char m, const std::string& program, RunSpec spec) {
    std::string wd = spec.cwd.empty() ? std::string("/") : spec.cwd;
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), spec.args.begin(), spec.args.end());
    argv = bed::on_machine(m, wd, argv);
    spec.args.assign(argv.begin() + 1, argv.end());
    return run_program(argv[0], spec);
}

RunResult door_on(char m, const bbsfix::BbsTree& tree, int node, RunSpec spec) {
    if (spec.cwd.empty()) spec.cwd = tree.door_dir();
    if (!spec.env.count("SBBSNODE")) spec.env["SBBSNODE"] = tree.node_dir_for(node);
    std::string program = spec.program.empty() ? tree.door_path() : spec.program;
    return program_on(m, program, spec);
}

int bbsnode_on(char m, const bbsfix::BbsTree& tree, const std::vector<std::string>& args) {
    RunSpec spec;
    spec.args = {"--bbs", tree.root()};
    spec.args.insert(spec.args.end(), args.begin(), args.end());
    RunResult r = program_on(m, bin_path("bbsnode"), spec);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return r.exit_code;
}

bool OnTheBed::take_bed(bool alone) {
    bed_lock_ = open(PELV_CLUSTER_STATE ".lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    return bed_lock_ >= 0 && flock(bed_lock_, alone ? LOCK_EX : LOCK_SH) == 0;
}

void OnTheBed::let_bed_go() {
    if (bed_lock_ >= 0) close(bed_lock_);
    bed_lock_ = -1;
}
