// NODE.DAB and the book lock file carry byte-range locks only: on some
// network file systems a whole-file sharing lock (flock) conflicts with
// byte-range locks on the same file, so another node could then neither
// read a record nor take a book.  A whole visit and a converter run are
// traced (strace, the real programs) and every flock they take is looked at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include <sstream>
#include <string>

#include "bbs/lib/fixture.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/door_runner.h"

namespace {

const char kStrace[] = "/usr/bin/strace";

// The files named in the flock calls of a trace written with -y.
std::vector<std::string> flocked_files(const std::string& trace) {
    std::vector<std::string> files;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find("flock(");
        if (at == std::string::npos) continue;
        size_t open = line.find('<', at), close = line.find('>', open);
        if (open != std::string::npos && close != std::string::npos) files.push_back(line.substr(open + 1, close - open - 1));
    }
    return files;
}

bool names(const std::string& path, const std::string& lower_name) {
    std::string base = path.substr(path.rfind('/') + 1);
    for (char& c : base) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return base == lower_name;
}

TEST(SharingLocks, NeverOnTheNodeFileNorTheBookLockFile) {
    if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    bbsfix::BbsTree tree(fault_tree_options());
    tree.write_config(fault_config);
    tree.write_door_file("PV12.ADD", book_file({{"alice@example.org", "Alice"}}));
    tree.write_door_file("USER3.ADD", "Someone Else\r\nthird@example.org\r\n");
    tree.set_node_status(1, 3, 8, 12);
    tree.put_node_msg(1, "hello\r\n");
    const std::string trace = tree.root() + "trace.txt";

    struct Run {
        const char* what;
        std::string program;
        std::vector<std::string> args;
        std::string keys;
    } runs[] = {
        {"a visit that adds an address", tree.door_path(), {"EMAIL"}, "\rAadded@example.org\r\r\rQ"},
        {"the converter", bin_path("pelvcnv"), {"3"}, ""},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        RunSpec s;
        s.program = kStrace;
        s.args = {"-f", "-y", "-qq", "-e", "trace=flock", "-o", trace, r.program};
        s.args.insert(s.args.end(), r.args.begin(), r.args.end());
        s.keys = r.keys;
        s.cwd = tree.door_dir();
        s.env["SBBSNODE"] = tree.node_dir();
        // The leak checker of a sanitizer build cannot run under a tracer.
        const char* asan = getenv("ASAN_OPTIONS");
        s.env["ASAN_OPTIONS"] = std::string(asan && *asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
        RunResult result = run_program(kStrace, s);
        EXPECT_EQ(result.exit_code, 0) << result.caller << result.out;
        const std::vector<std::string> files = flocked_files(bbsfix::BbsTree::read_file(trace));
        // The new book's temporary is held with flock: the trace saw the calls.
        EXPECT_FALSE(files.empty()) << "no flock traced at all";
        for (const std::string& f : files) {
            EXPECT_FALSE(names(f, "node.dab")) << f;
            EXPECT_FALSE(names(f, "pelvane.lck")) << f;
        }
    }
    EXPECT_NE(tree.door_file("PV12.ADD").find("added@example.org"), std::string::npos);
}

}  // namespace
