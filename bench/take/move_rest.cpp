// bench_move_rest: how long a take from the largest message file the door
// takes in looks holds that file.  The file (kMsgFileMax bytes of message
// lines, in a folder given as argument or the current one) is made anew
// for each run; the take reads one look, moves the rest to the front,
// syncs it and cuts the file.  Prints each run and the slowest.
#include <chrono>
#include <cstdio>
#include <string>

#include "common/bounded.h"
#include "mylibs/msgfiles.h"
#include "mylibs/bbsio.h"

namespace {

bool make_file(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::string line = "\1hNode  2: \1gA Caller\1n sent you a message: a line of the flood\r\n";
    long written = 0;
    while (written + static_cast<long>(line.size()) <= kMsgFileMax) {
        std::fwrite(line.data(), 1, line.size(), f);
        written += static_cast<long>(line.size());
    }
    bool ok = std::fflush(f) == 0;
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : ".";
    std::string path = dir + "/bench-take.msg";
    double slowest = 0;
    for (int run = 1; run <= 5; run++) {
        if (!make_file(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 2;
        }
        auto start = std::chrono::steady_clock::now();
        TakenFile t;
        msg_take(path.c_str(), &t);
        t.close();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (t.status != TAKE_DONE || !t.rest_left) {
            std::fprintf(stderr, "the take failed\n");
            return 1;
        }
        std::printf("run %d: %ld bytes, rest moved and synced in %.1f ms\n", run, kMsgFileMax, ms);
        if (ms > slowest) slowest = ms;
    }
    std::remove(path.c_str());
    std::printf("slowest: %.1f ms\n", slowest);
    return 0;
}
