// Crash states of pelvadm's writes: every state a crash may leave in the
// middle of an import --replace and of a repair is rebuilt, and the book is
// judged as the next reader finds it (a rename cut in two restored, as
// pelvadm and the door do): its old or its new whole content, never a
// book with entries lost, and the kept PV12.BAK, when there, the old book
// whole.  The restore is pelvadm's own: the load its next command makes.  Read without the restore, the judge must find the cut renames.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/host.h"
#include "pelvadm/adm.h"
#include "tests/crash/crash_fixture.h"
#include "tests/support/scratch_files.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const std::string& path) { return fs::exists(path) ? read_bytes(path) : "\x01missing"; }

struct Workload {
    const char* what;
    std::string old_book, new_book;
    std::vector<std::string> words;
    bool replace;
    int (*run)(const AdmArgs&);
};

// The number of unsafe states of all, and the first one's story.
std::pair<size_t, std::string> judge(const crash::Recording& r, const Workload& w, const std::string& scratch,
                                     bool restore, size_t& states) {
    size_t unsafe = 0;
    std::string first;
    states = 0;
    for (const crash::Named& s : crash::crash_states(r)) {
        crash::lay_out(s.files, scratch);
        const std::string book = scratch + "/PV12.ADD";
        if (restore) {   // pelvadm's own load, as its next command makes it
            const fs::path was = fs::current_path();
            fs::current_path(scratch);
            AdmBook b;
            adm_load_book(12, b, true);
            fs::current_path(was);
        }
        std::string now = contents(book), kept = contents(scratch + "/PV12.BAK");
        std::string wrong;
        if (now != w.old_book && now != w.new_book) wrong = "PV12.ADD is neither the old nor the new book";
        else if (kept != "\x01missing" && kept != w.old_book) wrong = "PV12.BAK is not the old book";
        states++;
        if (!wrong.empty() && unsafe++ == 0) first = s.what + ": " + wrong;
    }
    fs::remove_all(scratch);
    return {unsafe, first};
}

TEST(AdmCrashStates, ImportReplaceAndRepair) {
    ScratchDir dir;
    const std::string in = dir.path() + "/in.csv";
    write_bytes(in, "Name,E-mail\nNew,new@example.org\n");
    const Workload loads[] = {
        {"import --replace", "Bob Baker\r\nold@example.org\r\nOld\r\n", "Bob Baker\r\nnew@example.org\r\nNew\r\n",
         {"12", in}, true, adm_import},
        {"repair", "Bob Baker\r\nzed@example.org\r\nZ\r\nann@example.org\r\nA\r\n",
         "Bob Baker\r\nann@example.org\r\nA\r\nzed@example.org\r\nZ\r\n", {"12"}, false, adm_repair},
    };
    for (const Workload& w : loads) {
        SCOPED_TRACE(w.what);
        const std::string door = dir.path() + "/door-" + std::to_string(&w - loads);
        fs::create_directories(door);
        write_bytes(door + "/PV12.ADD", w.old_book);
        AdmArgs args;
        for (const std::string& word : w.words) args.words.push_back(word.c_str());
        args.format = "csv";
        args.replace = w.replace;
        const fs::path was = fs::current_path();
        fs::current_path(door);
        crash::Recording r = crash::record(door, [&] { ASSERT_EQ(w.run(args), ADM_OK); });
        fs::current_path(was);
        ASSERT_EQ(read_bytes(door + "/PV12.ADD"), w.new_book);
        size_t states = 0, unrestored = 0;
        auto before = judge(r, w, dir.path() + "/scratch", false, unrestored);
        auto after = judge(r, w, dir.path() + "/scratch", true, states);
        std::cout << "crash states, pelvadm " << w.what << ": " << states << " checked; unsafe unrestored "
                  << before.first << ", after the restore " << after.first << "\n";
        EXPECT_EQ(after.first, 0u) << after.second;
        EXPECT_GT(before.first, 0u) << "the judge finds nothing without the restore";
    }
}

}  // namespace
