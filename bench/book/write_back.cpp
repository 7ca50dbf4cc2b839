// bench_write_back: what the write-back's comparison with the book on disk
// costs.  Makes a book of ENTRIES entries in DIR (default the current
// folder) and writes it back REPS times in one process, in one of three
// ways: "whole" (the book written whole, as before the comparison),
// "checked" (the write-back as the door does it: the book on disk read and
// compared with the one loaded, then written whole), "compare" (the read
// and the comparison alone) or "read" (the read alone, as the door loads a
// book: the yardstick the comparison is held to).  Time whole processes with farm-bench, one
// mode against another; the difference per write-back is the cost.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "book/book_copy.h"
#include "book/book_write_back.h"
#include "book/book_writer.h"
#include "common/bounded.h"

namespace {

BookCopy made_book(long entries) {
    BookCopy b;
    copy_field(b.owner, "Bench Caller");
    for (long i = 0; i < entries; i++) {
        BookEntry e{};
        format_bounded(e.address, sizeof e.address, "caller%06ld@bbs%03ld.example.org", i, i % 997);
        format_bounded(e.note, sizeof e.note, "Note of entry %ld", i);
        b.entries.push_back(e);
    }
    return b;
}

bool write_whole(const char* path, const BookCopy& b) {
    BookWriter out;
    if (!out.open(path)) return false;
    out.owner(b.owner);
    for (const BookEntry& e : b.entries) out.entry(e.address, e.note);
    return out.commit();
}

int usage() {
    std::fprintf(stderr, "usage: bench_write_back whole|checked|compare|read ENTRIES REPS [DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    const std::string mode = argv[1];
    long entries = std::atol(argv[2]), reps = std::atol(argv[3]);
    if ((mode != "whole" && mode != "checked" && mode != "compare" && mode != "read") || entries < 0 || reps < 1)
        return usage();
    std::string path = std::string(argc > 4 ? argv[4] : ".") + "/PV1.ADD";
    BookCopy ours = made_book(entries);
    if (!write_whole(path.c_str(), ours)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 2;
    }
    BookCopy loaded;
    if (book_read_copy(path.c_str(), loaded) != BookFound::Read) return 2;
    // "checked" changes one note on every write-back, back and forth: a
    // write-back of a book that holds the very bytes it would write is
    // skipped, and this measures the comparison beside a write.
    BookCopy edited = ours;
    if (!edited.entries.empty()) copy_field(edited.entries[0].note, "Note of entry 0, edited");
    for (long r = 0; r < reps; r++) {
        bool ok = true;
        if (mode == "whole") {
            ok = write_whole(path.c_str(), ours);
        } else if (mode == "checked") {
            // A copy, as the door makes one of its list for each write-back.
            ok = book_write_back(path.c_str(), loaded, r % 2 ? ours : edited) == BookWriteBack::Written;
        } else if (mode == "compare") {
            bool same = false;
            ok = book_read_same(path.c_str(), loaded, same) == BookFound::Read && same;
        } else {
            BookCopy now;
            ok = book_read_copy(path.c_str(), now) == BookFound::Read;
        }
        if (!ok) {
            std::fprintf(stderr, "write-back %ld failed\n", r + 1);
            return 1;
        }
    }
    std::remove(path.c_str());
    return 0;
}
