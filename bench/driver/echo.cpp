// Figure 3: key-to-echo latency of the real door, at the menu (getkeys)
// and in the line editor (getstr), against a plain pipe echo measured the
// same way in the same run.
//
// Each key is written to the program's input after a short pause, so that
// it finds the program waiting for it; the time runs from the write to the
// first byte of its echo on the caller's channel.  The next key goes out
// only once the whole answer to the last one (the redrawn page at the
// menu) has arrived.  The caller has no ANSI, so every echo is known bytes.
#include <algorithm>
#include <string>
#include <vector>

#include "bench/driver/figures.h"
#include "bench/driver/trees.h"

namespace {

const int kStepTimeoutMs = 5000;
const int kStartTimeoutMs = 10000;
const double kGoalUs = 1000;
const char kMenuTail[] = "(Q)uit";

struct Step {
    char key;
    std::string tail;   // the answer ends with this
};

// Varies the pause before each key (200-1200 us) without randomness
// between runs.
long pause_us(size_t i) { return 200 + static_cast<long>((i * 7919) % 1000); }

// One key: its latency in microseconds, once the whole answer is in.
bool one_key(Child& c, const Step& s, double& us, std::string& why) {
    std::string out;
    int64_t t0 = now_ns();
    if (!c.send(std::string(1, s.key))) {
        why = "the program stopped reading keys";
        return false;
    }
    long n = c.read_some(out, kStepTimeoutMs);
    int64_t t1 = now_ns();
    if (n <= 0) {
        why = "no echo within 5 s";
        return false;
    }
    if (out[0] != s.key) {
        why = "the answer to a key began with byte " + std::to_string(static_cast<unsigned char>(out[0]));
        return false;
    }
    if (!c.read_until_tail(out, s.tail, kStepTimeoutMs)) {
        why = "the answer to a key did not end as expected";
        return false;
    }
    us = static_cast<double>(t1 - t0) / 1e3;
    return true;
}

// The door's keys and the plain echo's keys take turns, so both meet the
// same state of the machine.
bool measure(Child& door, const std::vector<Step>& steps, Child& plain, std::vector<double>& door_us,
             std::vector<double>& plain_us, std::string& why) {
    const Step echo = {'B', "B"};
    for (size_t i = 0; i < steps.size(); i++) {
        double us = 0;
        sleep_us(pause_us(i));
        if (!one_key(door, steps[i], us, why)) return false;
        door_us.push_back(us);
        sleep_us(pause_us(i + 500));
        if (!one_key(plain, echo, us, why)) {
            why = "reference: " + why;
            return false;
        }
        plain_us.push_back(us);
    }
    return true;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t at = static_cast<size_t>(p * static_cast<double>(v.size() - 1));
    return v[at];
}

// The door at its menu, or in the add loop's line editor.
bool door_run(const BenchOptions& o, bool in_editor, std::vector<double>& us, std::vector<double>& plain_us,
              std::string& why) {
    TreeKind kind;
    BenchTree t(o.bin_dir, kind);
    Child c;
    if (!c.start(t.door("", true), why)) return false;
    std::string out;
    if (!c.read_until_tail(out, kMenuTail, kStartTimeoutMs)) {
        why = "the door showed no menu";
        return false;
    }
    std::vector<Step> steps;
    if (in_editor) {
        c.send("A");
        if (!c.read_until_tail(out, "Add: ", kStartTimeoutMs)) {
            why = "the add prompt did not come";
            return false;
        }
        c.read_until_quiet(out, 50, kStartTimeoutMs);
        // Typing 50 letters and taking them back keeps the line within its
        // 70 places however many keys are measured.
        for (int i = 0; static_cast<int>(steps.size()) < o.keys; i++)
            steps.push_back((i / 50) % 2 == 0 ? Step{'x', "x"} : Step{'\b', "\b \b"});
    } else {
        steps.assign(static_cast<size_t>(o.keys), Step{'B', kMenuTail});
    }
    ChildSpec plain_spec;
    plain_spec.argv = {o.bin_dir + "/bench_echo"};
    plain_spec.keep_input_open = true;
    Child plain;
    if (!plain.start(plain_spec, why)) return false;
    if (!measure(c, steps, plain, us, plain_us, why)) return false;
    plain.close_input();
    plain.wait(kStartTimeoutMs);
    c.close_input();
    ChildExit ex = c.wait(kStartTimeoutMs);
    if (!ex.ok || ex.code != 0) {
        why = "the door did not end with code 0 at the end of its input";
        return false;
    }
    return true;
}

void add_row(Table& table, const std::string& id, const std::string& name, const std::vector<double>& door,
             const std::vector<double>& plain) {
    double d = median(door), p = median(plain);
    table.add({id, name, fmt("%.0f µs", d) + fmt(" (p99 %.0f µs)", percentile(door, 0.99)),
               "plain pipe echo: " + fmt("%.0f µs", p) + fmt(" (p99 %.0f µs)", percentile(plain, 0.99)),
               ratio_text(d, p), "median <= 1 ms", d <= kGoalUs ? "yes" : "NO"});
}

}  // namespace

void echo_figures(const BenchOptions& o, Table& table) {
    std::string n = " (median of " + std::to_string(o.keys) + " keys)";
    const struct {
        const char* id;
        std::string name;
        bool in_editor;
    } figures[] = {
        {"3a", "Key-to-echo at the menu (getkeys)" + n, false},
        {"3b", "Key-to-echo in the line editor (getstr)" + n, true},
    };
    for (const auto& f : figures) {
        std::vector<double> door, plain;
        std::string why;
        if (door_run(o, f.in_editor, door, plain, why))
            add_row(table, f.id, f.name, door, plain);
        else
            table.failed(f.id, f.name, why, "median <= 1 ms");
    }
}
