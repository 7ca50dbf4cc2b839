// Whole visits from both machines at once: eight callers, each on a node
// of its own, nodes 1-4 on machine A and 5-8 on machine B, every caller
// adding an address in each visit.  Every hand-off must compile and every
// book must be whole after every visit.
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/cluster/cluster_fixture.h"
#include "tests/support/compiled_module.h"
#include "tests/support/live_door.h"

namespace {

const int kNodes = 8;
const int kVisitsEach = 6;
const char kMenu[] = "(B)eginning, (M)ore";
const char kPause[] = "[Hit a key] ";

std::string address(int node, int visit) {
    return "caller" + std::to_string(node) + ".visit" + std::to_string(visit) + "@example.org";
}

// The book after `visits` visits of caller n: every address so far, sorted.
bool book_whole(const std::string& book, int node, int visits) {
    std::vector<std::string> lines = bbsfix::split_lines(book);
    if (lines.size() != static_cast<size_t>(1 + 2 * visits) || lines[0] != "Caller " + std::to_string(node))
        return false;
    for (int v = 0; v < visits; v++)
        if (book.find("\r\n" + address(node, v) + "\r\nNone\r\n") == std::string::npos) return false;
    return true;
}

TEST_F(OnTheBed, ConcurrentWholeVisitsFromBothMachines) {
    auto tree = shared_tree("visits", kNodes);
    for (int n = 1; n <= kNodes; n++) tree->write_door_file("PV" + std::to_string(n) + ".ADD", "Caller " + std::to_string(n) + "\r\n");
    std::mutex lock;
    std::vector<std::string> problems;
    int visits_run = 0;
    auto caller = [&](int n) {
        char machine = n <= kNodes / 2 ? 'a' : 'b';
        std::string module = tree->exec_dir() + "pelv" + std::to_string(n) + ".bin";
        for (int v = 0; v < kVisitsEach; v++) {
            std::string problem;
            std::error_code ec;
            std::filesystem::remove(module, ec);
            RunSpec s;
            s.keys = "A" + address(n, v) + "\r\r\rQ";
            RunResult r = door_on(machine, *tree, n, s);
            std::string book = tree->door_file("PV" + std::to_string(n) + ".ADD");
            if (r.exit_code != 0 || r.caller.find(kMenu) == std::string::npos) problem = "the visit did not end normally";
            else if (r.caller.find("not able to compile") != std::string::npos || !read_module(module).ok)
                problem = "the hand-off did not compile";
            else if (!book_whole(book, n, v + 1)) problem = "the book is not whole: " + book;
            std::lock_guard<std::mutex> g(lock);
            visits_run++;
            if (!problem.empty())
                problems.push_back("node " + std::to_string(n) + " (machine " + machine + ") visit " +
                                   std::to_string(v) + ": " + problem + "\n" + r.caller);
        }
    };
    std::vector<std::thread> callers;
    for (int n = 1; n <= kNodes; n++) callers.emplace_back(caller, n);
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(visits_run, kNodes * kVisitsEach);
    for (const std::string& p : problems) ADD_FAILURE() << p;
    printf("[ figures  ] %d visits from two machines at once, %zu failed\n", visits_run, problems.size());
}

// Machine C loses its file server (its file-system client is ended) while
// the door waits at the menu; the caller then adds an address and quits.
// The door must end within the limits, and the book on the server must be
// the old one or the new one, whole.
TEST_F(OnTheBedAlone, MachineLosesItsFileServerMidVisit) {
    auto tree = shared_tree("lost", 4);
    const std::string book = "Caller 1\r\nzed@example.org\r\nZed\r\n";
    tree->write_door_file("PV1.ADD", book);
    // The program and its configuration on C's own disk, every file it
    // keeps on the volume: a page of a program file on the lost volume
    // that was not read yet would end the door with SIGBUS, the system's
    // doing, not the door's.
    char local_dir[] = "/tmp/pelv-lost-program.XXXXXX";
    ASSERT_NE(mkdtemp(local_dir), nullptr);
    std::string local = local_dir;
    std::filesystem::copy_file(tree->door_path(), local + "/pelvane");
    std::filesystem::copy_file(tree->door_path() + ".cfg", local + "/pelvane.cfg");
    LiveDoor door(bed::on_machine('c', tree->door_dir(), {local + "/pelvane", "EMAIL"}), tree->door_dir(),
                  {{"SBBSNODE", tree->node_dir()}});
    ASSERT_TRUE(door.wait_for(kMenu)) << door.caller();
    pid_t client = bed::client_pid('c');
    ASSERT_GT(client, 0);
    ASSERT_EQ(kill(client, SIGKILL), 0);
    door.type("Anew@example.org\r\r\rQ");
    // Every file call fails at once now.  The caller answers each report's
    // pause; the door must then end long before its 120-second inactivity
    // limit.
    int pauses = 0;
    while (pauses < 5 && door.wait_for_any({kPause}, 30000) == 0) {
        pauses++;
        door.type("\r");
    }
    int code = door.finish(30000);
    ASSERT_NE(code, -1) << "the door did not end: " << door.caller();
    // Either carrier loss's quiet end (code 0) or a report, then the end.
    EXPECT_TRUE(code == 0 || (code == 1 && door.since_mark().find_first_not_of(" \r\n") != std::string::npos))
        << code << "\n" << door.since_mark();
    printf("[ outcome  ] exit code %d after %d pauses; the caller saw after the menu:\n%s\n", code, pauses,
           door.since_mark().c_str());
    std::string now = tree->door_file("PV1.ADD");
    EXPECT_TRUE(now == book || now == "Caller 1\r\nnew@example.org\r\nNone\r\nzed@example.org\r\nZed\r\n") << now;
    for (const auto& e : std::filesystem::directory_iterator(tree->door_dir()))
        EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
    // Machine C gets its file server back for the tests after this one.
    EXPECT_TRUE(bed::remount('c'));
    std::filesystem::remove_all(local);
    EXPECT_TRUE(bed::volume_back('c', 10000));
}

}  // namespace
