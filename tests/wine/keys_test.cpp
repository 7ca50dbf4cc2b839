// Keys reaching PELVANE.EXE under Wine one at a time through a pipe, as
// the BBS passes them on: each is echoed as soon as it arrives, not at the
// next 55 ms step, and a door waiting for a key uses next to no processor
// time.  The figures are printed for the record; the bounds checked are an
// order of magnitude away from them, so a loaded machine does not fail them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/wine/wine_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// User and system time of a process so far, in seconds (-1 unreadable).
double cpu_seconds(const std::string& pid) {
    std::ifstream f("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(f, line)) return -1;
    size_t paren = line.rfind(')');
    if (paren == std::string::npos) return -1;
    std::vector<std::string> fields;
    std::string rest = line.substr(paren + 2), word;
    for (char c : rest) {
        if (c == ' ') {
            fields.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (fields.size() < 13) return -1;   // fields 14 and 15 of the whole line
    return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The door's own process: the one whose command line names PELVANE.EXE
// in the tree.
std::string door_pid(const bbsfix::BbsTree& tree) {
    for (const std::string& p : processes_naming(tree))
        if (p.find("PELVANE.EXE") != std::string::npos) return p.substr(0, p.find(':'));
    return "";
}

TEST(WineKeys, EchoedAtOnceAndNoProcessorTimeWhileWaiting) {
    NEED_WINE("pelvane.exe", "baja.exe");
    bbsfix::BbsTree tree(win_visit_options());
    tree.write_config(win_config);
    const std::string book = book_text({{"alpha@one.example", "first"}});
    tree.write_door_file("PV12.ADD", book);
    auto door = start_wine_door(tree);
    ASSERT_TRUE(door->wait_for("(Q)uit", 20000)) << door->caller();

    // Waiting at the menu.
    const std::string pid = door_pid(tree);
    ASSERT_FALSE(pid.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double cpu0 = cpu_seconds(pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double cpu1 = cpu_seconds(pid);
    const double window = std::chrono::duration<double>(Clock::now() - t0).count();
    const double percent = (cpu1 - cpu0) / window * 100;
    std::printf("[ figure ] waiting at the menu under Wine: %.2f %% of a core over %.1f s\n", percent, window);
    RecordProperty("waiting_cpu_percent", std::to_string(percent));
    EXPECT_GE(cpu0, 0);
    EXPECT_LT(percent, 10.0) << "a door waiting for a key keeps the processor busy";

    // Keys typed one at a time into the line editor.
    door->type("A");
    ASSERT_TRUE(door->wait_for("Add: ", 20000)) << door->caller();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<double> ms;
    const std::string keys = "someone@somewhere.example";
    for (char k : keys) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto sent = Clock::now();
        door->type(std::string(1, k));
        ASSERT_TRUE(door->wait_for(std::string(1, k), 5000)) << "no echo of " << k;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::printf("[ figure ] key-to-echo under Wine: median %.2f ms, longest %.2f ms, %zu keys\n", median,
                sorted.back(), sorted.size());
    RecordProperty("key_to_echo_median_ms", std::to_string(median));
    EXPECT_LT(median, 20.0) << "keys wait for a timer step";

    // The caller hangs up: the book stays as it was.
    door->close_input();
    EXPECT_EQ(door->finish(20000), 0);
    EXPECT_EQ(tree.door_file("PV12.ADD"), book);
}

}  // namespace
