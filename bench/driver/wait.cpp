// Figure 4: processor time the real door uses while it waits for a key, at
// the menu, in the line editor with NM_ALWAYS_YIELD on and off, and at the
// pause prompt, against a bare loop that waits one timer tick at a time
// with poll (the least a waiting door that still watches its time limits
// can do).
//
// All five programs wait side by side over the same window; the time is
// read from the scheduler's count for each process at both ends of it.
#include <memory>
#include <string>
#include <vector>

#include "bench/driver/figures.h"
#include "bench/driver/trees.h"

namespace {

const int kStartTimeoutMs = 10000;
const double kGoalPercent = 1.0;

struct Waiter {
    std::string id, name;
    TreeKind kind;
    std::string keys;          // typed once the menu is there
    std::string ready_tail;    // the prompt it then waits at
    std::unique_ptr<BenchTree> tree;
    Child child;
    std::string why;           // set when it did not get there
    double cpu0 = 0, cpu1 = 0;
    long wake0 = 0, wake1 = 0;
    bool quiet = true;         // wrote nothing while it waited
};

void bring_to_prompt(const BenchOptions& o, Waiter& w) {
    w.tree = std::make_unique<BenchTree>(o.bin_dir, w.kind);
    if (!w.child.start(w.tree->door("", true), w.why)) return;
    std::string out;
    if (!w.keys.empty()) {
        if (!w.child.read_until_tail(out, "(Q)uit", kStartTimeoutMs)) {
            w.why = "the door showed no menu";
            return;
        }
        w.child.send(w.keys);
    }
    if (!w.child.read_until_tail(out, w.ready_tail, kStartTimeoutMs)) w.why = "the door did not reach its prompt";
}

std::string wait_name(const char* where, int seconds) {
    return "CPU while waiting " + std::to_string(seconds) + " s " + where;
}

}  // namespace

void wait_figures(const BenchOptions& o, Table& table) {
    std::vector<std::unique_ptr<Waiter>> waiters;
    auto add = [&](const char* id, const char* where, int entries, const char* node_misc, const char* keys,
                   const char* tail) {
        auto w = std::make_unique<Waiter>();
        w->id = id;
        w->name = wait_name(where, o.wait_s);
        w->kind.entries = entries;
        w->kind.node_misc = node_misc;
        w->keys = keys;
        w->ready_tail = tail;
        waiters.push_back(std::move(w));
    };
    add("4a", "at the menu (getkeys)", 9, "", "", "(Q)uit");
    add("4b", "in the line editor (getstr), NM_ALWAYS_YIELD on (blank line)", 9, "", "A", "Add: ");
    add("4c", "in the line editor (getstr), NM_ALWAYS_YIELD off (0000)", 9, "0000", "A", "Add: ");
    // A caller without a book is told a new one is made, and the door
    // pauses for a key.
    add("4d", "at the pause prompt", -1, "", "", "[Hit a key] ");

    ChildSpec idle_spec;
    idle_spec.argv = {o.bin_dir + "/bench_idle"};
    idle_spec.keep_input_open = true;
    Child idle;
    std::string idle_why;
    idle.start(idle_spec, idle_why);

    for (auto& w : waiters) bring_to_prompt(o, *w);
    // Let every program settle into its wait before the window opens.
    sleep_us(200000);
    for (auto& w : waiters) {
        std::string sink;
        w->child.read_until_quiet(sink, 50, 1000);
    }
    int64_t t0 = now_ns();
    double idle0 = idle.cpu_seconds();
    long idle_wake0 = idle.wakeups();
    for (auto& w : waiters) {
        w->cpu0 = w->child.cpu_seconds();
        w->wake0 = w->child.wakeups();
    }
    sleep_us(static_cast<long>(o.wait_s) * 1000000);
    double idle1 = idle.cpu_seconds();
    long idle_wake1 = idle.wakeups();
    for (auto& w : waiters) {
        w->cpu1 = w->child.cpu_seconds();
        w->wake1 = w->child.wakeups();
        std::string out;
        if (w->child.read_some(out, 0) != 0) w->quiet = false;
    }
    double window_s = static_cast<double>(now_ns() - t0) / 1e9;

    double idle_pct = idle0 >= 0 && idle1 >= 0 ? (idle1 - idle0) / window_s * 100 : -1;
    std::string ref = "55-ms poll loop: not measured";
    if (idle_pct >= 0) {
        ref = "55-ms poll loop: " + fmt("%.4f %%", idle_pct);
        if (idle_wake0 >= 0 && idle_wake1 >= 0)
            ref += fmt(" (%.0f wake-ups/s)", static_cast<double>(idle_wake1 - idle_wake0) / window_s);
    }
    for (auto& w : waiters) {
        const std::string goal = "< 1 % of a core";
        if (w->why.empty() && (w->cpu0 < 0 || w->cpu1 < 0)) w->why = "its processor time cannot be read";
        if (w->why.empty() && !w->quiet) w->why = "it wrote to the caller while it should wait";
        if (!w->why.empty()) {
            table.failed(w->id, w->name, w->why, goal);
            continue;
        }
        double pct = (w->cpu1 - w->cpu0) / window_s * 100;
        std::string value = fmt("%.4f %% of a core", pct);
        if (w->wake0 >= 0 && w->wake1 >= 0)
            value += fmt(" (%.0f wake-ups/s)", static_cast<double>(w->wake1 - w->wake0) / window_s);
        table.add({w->id, w->name, value, ref, ratio_text(pct, idle_pct), goal,
                   pct < kGoalPercent ? "yes" : "NO"});
    }
    for (auto& w : waiters) {
        w->child.close_input();
        w->child.wait(kStartTimeoutMs);
    }
    idle.close_input();
    idle.wait(kStartTimeoutMs);
}
