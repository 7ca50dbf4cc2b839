// One caller's book and messages on three machines, and the file server
// failing under running doors: the same caller's visits on A, B and C at
// once with an importer, nothing any of them saved lost; the brick killed
// and started again while a door holds the book; messages sent while the
// brick is away, every one reported sent shown.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/cluster/cluster_fixture.h"
#include "tests/support/live_door.h"

namespace {

const char kMenu[] = "(B)eginning, (M)ore";
const char kPause[] = "[Hit a key] ";
const char kRefused[] = "Your address book is already open on node";

bool holds(const std::string& book, const std::string& address) {
    return book.find("\r\n" + address + "\r\n") != std::string::npos;
}

// Caller 1 on nodes 1 to `nodes` of the tree.
void same_caller_on(bbsfix::BbsTree& tree, int nodes) {
    for (int n = 2; n <= nodes; n++) {
        bbsfix::CallerProfile p = tree.options().caller;
        p.node_num = n;
        tree.write_dropfile_for(n, p);
        tree.set_node_status(n, 3, 8, 1);
    }
}

RunResult adm_on(char m, const bbsfix::BbsTree& tree, const std::vector<std::string>& args) {
    RunSpec s;
    s.args = args;
    s.cwd = tree.door_dir();
    return program_on(m, bin_path("pelvadm"), s);
}

std::string vcard(const std::string& email) {
    return "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:x\r\nEMAIL:" + email + "\r\nNOTE:imported\r\nEND:VCARD\r\n";
}

// What every program that had the book saved, and the problems seen.
struct Saves {
    std::mutex lock;
    std::set<std::string> saved;
    std::vector<std::string> problems;
    int visits = 0, refused = 0;

    std::set<std::string> so_far() {
        std::lock_guard<std::mutex> g(lock);
        return saved;
    }
    // Whatever was saved before `before` was taken must be in the book now.
    void check(const std::set<std::string>& before, const std::string& book, const std::string& who) {
        std::lock_guard<std::mutex> g(lock);
        for (const std::string& a : before)
            if (!holds(book, a)) problems.push_back(who + ": " + a + " saved earlier is gone:\n" + book);
    }
    void done(const std::string& address, bool got, const std::string& problem) {
        std::lock_guard<std::mutex> g(lock);
        visits++;
        if (got) saved.insert(address);
        else if (problem.empty()) refused++;
        if (!problem.empty()) problems.push_back(problem);
    }
};

TEST_F(OnTheBed, SameCallerOnThreeMachinesWithAnImporterLosesNothing) {
    auto tree = shared_tree("three", 4);
    same_caller_on(*tree, 3);
    tree->write_door_file("PV1.ADD", "Caller 1\r\n");
    const int kVisitsEach = 12, kImports = 12;
    Saves saves;
    auto caller = [&](char machine, int node) {
        for (int v = 0; v < kVisitsEach; v++) {
            std::string address = std::string(1, machine) + ".visit" + std::to_string(v) + "@example.org";
            std::set<std::string> before = saves.so_far();
            RunSpec s;
            s.keys = "A" + address + "\r\r\rQ";
            RunResult r = door_on(machine, *tree, node, s);
            bool got = r.exit_code == 0 && r.caller.find(kMenu) != std::string::npos;
            bool refused = r.exit_code == 0 && r.caller.find(kRefused) != std::string::npos;
            std::string problem;
            if (!got && !refused) problem = std::string("machine ") + machine + " visit " + std::to_string(v) +
                                            " did not end normally:\n" + r.caller + r.out;
            if (r.out.find("cannot be used") != std::string::npos)
                problem = std::string("machine ") + machine + " ran unlocked: " + r.out;
            std::string book = tree->door_file("PV1.ADD");
            if (got && !holds(book, address)) problem = address + " was not saved:\n" + book;
            saves.check(before, book, std::string("after machine ") + machine + "'s visit " + std::to_string(v));
            saves.done(address, got, problem);
        }
    };
    auto importer = [&]() {
        for (int i = 0; i < kImports; i++) {
            std::string address = "import" + std::to_string(i) + "@example.org";
            std::string file = tree->root() + "import" + std::to_string(i) + ".vcf";
            bbsfix::BbsTree::write_file(file, vcard(address));
            std::set<std::string> before = saves.so_far();
            RunResult r = adm_on('a', *tree, {"import", "1", file});
            bool got = r.exit_code == 0;
            std::string problem;
            if (!got && r.exit_code != 4) problem = "import " + std::to_string(i) + " failed: " + r.out + r.caller;
            saves.check(before, tree->door_file("PV1.ADD"), "after import " + std::to_string(i));
            saves.done(address, got, problem);
        }
    };
    std::vector<std::thread> all;
    all.emplace_back(caller, 'a', 1);
    all.emplace_back(caller, 'b', 2);
    all.emplace_back(caller, 'c', 3);
    all.emplace_back(importer);
    for (std::thread& t : all) t.join();
    std::string book = tree->door_file("PV1.ADD");
    for (const std::string& a : saves.saved) EXPECT_TRUE(holds(book, a)) << a << " lost:\n" << book;
    for (const std::string& p : saves.problems) ADD_FAILURE() << p;
    printf("[ figures  ] %d visits and imports of one book from three machines: %zu saved, %d refused "
           "(the book was open elsewhere), %zu problems\n",
           saves.visits, saves.saved.size(), saves.refused, saves.problems.size());
}

// Kills the brick and starts it again; true once machines A and B reach
// the volume again.
bool restart_brick() {
    pid_t brick = bed::brick_pid();
    if (brick <= 0 || kill(brick, SIGKILL) != 0) return false;
    for (int i = 0; i < 50 && kill(brick, 0) == 0; i++) usleep(100 * 1000);
    return bed::start_brick() && bed::volume_back('a', 60000) && bed::volume_back('b', 60000);
}

// A file server that restarts forgets its locks: the same caller may then
// get the book on another machine while the first door still holds it.
// Whatever the order, neither visit's change may be lost.  (Without a
// write-back that merges, the first door's save wipes the second's out.)
TEST_F(OnTheBedAlone, BrickRestartedWhileADoorHoldsTheBookLosesNoChange) {
    auto tree = shared_tree("restart", 4);
    same_caller_on(*tree, 2);
    tree->write_door_file("PV1.ADD", "Caller 1\r\nzed@example.org\r\nZed\r\n");
    LiveDoor first(*tree);
    ASSERT_TRUE(first.wait_for(kMenu)) << first.caller();
    ASSERT_TRUE(restart_brick()) << "the brick did not come back";

    // The second visit, on B, until it either has the book or is refused.
    RunResult second;
    bool got = false, refused = false;
    auto start = std::chrono::steady_clock::now();
    while (!got && !refused && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        RunSpec s;
        s.keys = "Asecond@example.org\r\r\rQ";
        second = door_on('b', *tree, 2, s);
        got = second.exit_code == 0 && second.caller.find(kMenu) != std::string::npos;
        refused = second.caller.find(kRefused) != std::string::npos;
        if (!got && !refused) sleep(1);
    }
    ASSERT_TRUE(got || refused) << second.caller << second.out;
    first.type("Afirst@example.org\r\r\rQ");
    if (got) {
        // The first door finds the book changed elsewhere, says so and
        // waits for a key.
        EXPECT_TRUE(first.wait_for("Both sets of changes were kept.", 30000)) << first.caller();
        first.type("\r");
    }
    int code = first.finish(30000);
    EXPECT_EQ(code, 0) << first.caller();
    std::string book = tree->door_file("PV1.ADD");
    EXPECT_TRUE(holds(book, "zed@example.org")) << book;
    EXPECT_TRUE(holds(book, "first@example.org")) << "the first door's add is lost:\n" << book;
    if (got) {
        EXPECT_TRUE(holds(book, "second@example.org")) << "the second door's add is lost:\n" << book;
    }
    printf("[ outcome  ] the second visit %s; the book after both:\n%s\n",
           got ? "had the book (the restarted server had forgotten the lock)" : "was refused", book.c_str());
}

// Messages sent from machine B to a door on A while the brick is killed
// and started again: every send reported done is shown, on the running
// door or, for one whose flag could not be raised, at the node's next
// visit.
TEST_F(OnTheBedAlone, SendsDuringABrickOutageAreAllShown) {
    auto tree = shared_tree("outage", 4);
    tree->write_door_file("PV1.ADD", "Caller 1\r\nzed@example.org\r\nZed\r\n");
    LiveDoor door(*tree);
    ASSERT_TRUE(door.wait_for(kMenu)) << door.caller();

    std::mutex lock;
    std::vector<std::string> reported;
    int failed = 0;
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        for (int i = 1; !stop; i++) {
            std::string text = "outage message " + std::to_string(i);
            RunSpec s;
            s.args = {"--bbs", tree->root(), "nodemsg", "1", text, "--from-node", "2", "--from", "Caller 2"};
            RunResult r = program_on('b', bin_path("bbsnode"), s);
            std::lock_guard<std::mutex> g(lock);
            if (r.exit_code == 0) reported.push_back(text + "\r\n");
            else failed++;
            usleep(20 * 1000);
        }
    });
    // The door looks for messages at every pass; B redraws the page.
    auto pass = [&](int ms) {
        for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
             std::chrono::steady_clock::now() < until;) {
            door.type("B");
            int seen;
            while ((seen = door.wait_for_any({kMenu, kPause}, 3000)) == 1) door.type(" ");
        }
    };
    pass(1500);
    pid_t brick = bed::brick_pid();
    ASSERT_GT(brick, 0);
    ASSERT_EQ(kill(brick, SIGKILL), 0);
    pass(3000);
    ASSERT_TRUE(bed::start_brick());
    ASSERT_TRUE(bed::volume_back('a', 60000) && bed::volume_back('b', 60000));
    pass(2000);
    stop = true;
    sender.join();
    pass(1500);
    door.type("Q");
    door.finish(30000);
    std::string shown = door.caller();
    // The node's next visit shows what the running door could not.
    RunSpec next;
    next.keys = "Q";
    RunResult later = door_on('a', *tree, 1, next);
    shown += later.caller;
    size_t missing = 0;
    for (const std::string& m : reported)
        if (shown.find(m) == std::string::npos) {
            missing++;
            ADD_FAILURE() << "reported sent, never shown: " << m;
        }
    size_t on_the_door = 0;
    for (const std::string& m : reported)
        if (door.caller().find(m) != std::string::npos) on_the_door++;
    printf("[ figures  ] %zu sends reported sent, %d failed loudly; shown: %zu on the running door, %zu at the "
           "next visit, %zu never\n",
           reported.size(), failed, on_the_door, reported.size() - on_the_door - missing, missing);
    EXPECT_GT(reported.size(), 0u);
}

}  // namespace
