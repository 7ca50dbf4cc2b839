// Figures 1 and 2: whole visits of the real door against the compiler
// stand-in started alone, and the same visit with a 10,000-entry book.
//
// A visit is the door started as the BBS would start it, the caller's Q
// already typed: start-up, the first page, Q, the quit script written and
// compiled, the book written back, exit.  The caller's output stays in a
// 1 MB pipe until the door has ended, so the bench never wakes during the
// run.  Visits and the lone compiles are started through bench_run, which
// times them and reads their peak memory from a process of its own size.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/driver/ansi.h"
#include "bench/driver/figures.h"
#include "bench/driver/trees.h"

namespace {

const int kSmallBook = 9;     // a full first page
const int kBigBook = 10000;
const int kWarmUp = 2;
const int kTimeoutMs = 15000;
const double kMaxRatio = 3.0;
const double kMaxAddedMs = 20.0;
const double kMaxRssMb = 8.0;

struct Sample {
    double ms = 0;
    double rss_mb = 0;
};

long inode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_ino) : -1;
}

// The last line of the door's output that is not empty: what it said last.
std::string last_line(const std::string& out) {
    size_t end = out.find_last_not_of("\r\n");
    if (end == std::string::npos) return "";
    size_t from = out.find_last_of("\r\n", end);
    from = from == std::string::npos ? 0 : from + 1;
    return out.substr(from, end + 1 - from);
}

// Runs the program through bench_run and takes its figures from the report.
bool measured(const BenchOptions& o, ChildSpec spec, ChildExit& ex, std::string* out, Sample& s,
              std::string& why) {
    spec.argv.insert(spec.argv.begin(), o.bin_dir + "/bench_run");
    spec.report = true;
    Child c;
    if (!c.start(spec, why)) return false;
    ex = c.wait(kTimeoutMs, out);
    if (!ex.ok) {
        why = "it did not end within 15 s";
        return false;
    }
    long long wall_ns = 0, user_us = 0, sys_us = 0;
    long rss_kb = 0;
    int status = 0;
    if (std::sscanf(ex.report.c_str(), "%lld %ld %lld %lld %d", &wall_ns, &rss_kb, &user_us, &sys_us, &status) != 5) {
        why = "bench_run gave no report";
        return false;
    }
    s.ms = static_cast<double>(wall_ns) / 1e6;
    s.rss_mb = static_cast<double>(rss_kb) * 1024.0 / 1e6;
    return true;
}

// One visit; false with the reason when it did not do the whole job.
bool visit(const BenchOptions& o, BenchTree& t, Sample& s, std::string& why) {
    std::string module = t.tree().exec_dir() + "pelv1.bin";
    std::remove(module.c_str());
    long book_before = inode_of(t.book_path());

    std::string out;
    ChildExit ex;
    if (!measured(o, t.door("Q", false), ex, &out, s, why)) {
        why = "the door: " + why;
        return false;
    }
    if (ex.code != 0) {
        why = "the door ended with code " + std::to_string(ex.code) + " (signal " + std::to_string(ex.signal) + ")";
        std::string said = last_line(out);
        if (!said.empty()) why += ", its last line: " + said;
        return false;
    }
    if (menu_prompt_end(out) == std::string::npos) {
        why = "the door showed no menu";
        return false;
    }
    if (!bbsfix::BbsTree::exists(module)) {
        why = "the compiler stand-in wrote no module";
        return false;
    }
    // The book is replaced by a new file holding the same entries.
    if (inode_of(t.book_path()) == book_before || bbsfix::BbsTree::read_file(t.book_path()) != t.book_text()) {
        why = "the book was not written back whole";
        return false;
    }
    return true;
}

// The compiler stand-in alone on the script a visit wrote, started the way
// the door starts it (no shell, output discarded, in the door directory).
bool compile_alone(const BenchOptions& o, BenchTree& t, const std::string& script, Sample& s, std::string& why) {
    std::string module = t.tree().exec_dir() + "bench.bin";
    std::remove(module.c_str());
    ChildSpec spec;
    spec.argv = {t.tree().baja_path(), script};
    spec.cwd = t.tree().door_dir();
    ChildExit ex;
    if (!measured(o, spec, ex, nullptr, s, why) || ex.code != 0 || !bbsfix::BbsTree::exists(module)) {
        why = "the compiler stand-in failed on the door's script";
        return false;
    }
    return true;
}

std::vector<double> field(const std::vector<Sample>& v, double Sample::*m) {
    std::vector<double> out;
    for (const Sample& s : v) out.push_back(s.*m);
    return out;
}

const char kVisitName[] = "Whole visit (start, first page, Q, script, compiler, write-back), 9 entries";
const char kAddedName[] = "Same visit, 10,000-entry book: time added";
const char kSharedName[] = "Same 9-entry visit, tree in ";
const char kRssName[] = "Same visit, 10,000-entry book: peak memory (max RSS, wait4)";

}  // namespace

void visit_figures(const BenchOptions& o, Table& table) {
    TreeKind small_kind, big_kind;
    small_kind.terminal = big_kind.terminal = bbsfix::Terminal::Color;
    small_kind.entries = kSmallBook;
    big_kind.entries = kBigBook;
    BenchTree small(o.bin_dir, small_kind), big(o.bin_dir, big_kind);
    std::unique_ptr<BenchTree> shared;
    if (!o.shared_dir.empty()) {
        TreeKind shared_kind = small_kind;
        // Short: the drop file's directory fields have fixed sizes.
        shared_kind.root = o.shared_dir + "/pb" + std::to_string(getpid());
        shared = std::make_unique<BenchTree>(o.bin_dir, shared_kind);
    }

    std::vector<Sample> alone, visits, big_visits, shared_visits;
    std::string why;
    std::string script = small.tree().exec_dir() + "bench.src";
    for (int i = 0; i < kWarmUp + o.runs && why.empty(); i++) {
        Sample a, v, b, sv;
        // Interleaved, so a change in the machine's load meets all of them.
        if (!visit(o, small, v, why) || !visit(o, big, b, why)) break;
        if (shared && !visit(o, *shared, sv, why)) {
            why = "in " + o.shared_dir + ": " + why;
            break;
        }
        if (i == 0) bbsfix::BbsTree::write_file(script, bbsfix::BbsTree::read_file(small.tree().exec_dir() + "pelv1.src"));
        if (!compile_alone(o, small, script, a, why)) break;
        if (i < kWarmUp) continue;
        alone.push_back(a);
        visits.push_back(v);
        big_visits.push_back(b);
        shared_visits.push_back(sv);
    }
    if (!why.empty()) {
        table.failed("1", kVisitName, why, "ratio <= 3");
        table.failed("2a", kAddedName, why, "<= +20 ms");
        table.failed("2b", kRssName, why, "< 8 MB");
        return;
    }
    double alone_ms = median(field(alone, &Sample::ms));
    double visit_ms = median(field(visits, &Sample::ms));
    double big_ms = median(field(big_visits, &Sample::ms));
    double rss = median(field(visits, &Sample::rss_mb));
    double big_rss = median(field(big_visits, &Sample::rss_mb));
    std::string n = " (median of " + std::to_string(o.runs) + ")";

    table.add({"1", kVisitName + n, fmt("%.2f ms", visit_ms), "compiler stand-in alone: " + fmt("%.2f ms", alone_ms),
               ratio_text(visit_ms, alone_ms), "ratio <= 3", visit_ms <= kMaxRatio * alone_ms ? "yes" : "NO"});
    table.add({"2a", kAddedName + n, fmt("%+.2f ms", big_ms - visit_ms) + " (" + fmt("%.2f ms", big_ms) + ")",
               "9-entry visit: " + fmt("%.2f ms", visit_ms), ratio_text(big_ms, visit_ms), "<= +20 ms",
               big_ms - visit_ms <= kMaxAddedMs ? "yes" : "NO"});
    if (shared) {
        double shared_ms = median(field(shared_visits, &Sample::ms));
        table.add({"1s", std::string(kSharedName) + o.shared_dir + n, fmt("%.2f ms", shared_ms),
                   "on /tmp: " + fmt("%.2f ms", visit_ms), ratio_text(shared_ms, visit_ms), "none", "-"});
    }
    table.add({"2b", kRssName, fmt("%.2f MB", big_rss), "9-entry visit: " + fmt("%.2f MB", rss),
               ratio_text(big_rss, rss), "< 8 MB", big_rss < kMaxRssMb ? "yes" : "NO"});
}
