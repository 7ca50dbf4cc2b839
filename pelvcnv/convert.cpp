// The converter of release 1.0 address files: argument, the loop over the
// user numbers, loading one old file and writing its new book.
#include "pelvcnv/convert.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "book/book_fields.h"
#include "book/book_lines.h"
#include "book/book_lock.h"
#include "book/book_name.h"
#include "book/book_writer.h"
#include "common/bounded.h"
#include "host/host.h"

namespace {

void print_stdout(const char* text) {
    // Flushed at once: the dots are the sysop's only sign of progress.
    std::fputs(text, stdout);
    std::fflush(stdout);
}

CnvEntry* alloc_entry() { return new (std::nothrow) CnvEntry{}; }

__attribute__((format(printf, 1, 2)))
void say(const char* fmt, ...) {
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    vformat_bounded(text, sizeof text, fmt, ap);
    va_end(ap);
    cnv.out(text);
}

int get_byte(void* ctx) { return static_cast<HostTextIn*>(ctx)->get(); }

void free_list() {
    while (cnv.head) {
        CnvEntry* next = cnv.head->next;
        delete cnv.head;
        cnv.head = next;
    }
}

void new_entry(CnvEntry* e, const char* address) {
    copy_field(e->address, address);
    copy_field(e->note, "None");
    e->next = nullptr;
}

// Loads the owner's name and the addresses of an opened old file into cnv.
// A release 1.0 file follows the book file's line rule, so the book's own
// line reader reads it.
void load_old_file(HostTextIn& in) {
    BookLineReader reader(get_byte, &in);
    reader.read(cnv.name, sizeof cnv.name);   // an empty file: empty name

    CnvEntry* first = cnv.alloc();
    if (!first) {
        say("Insufficient memory available to load address file.\n");
        return;
    }
    char line[CNV_ADDRESS_LEN + 1];
    if (!reader.read(line, sizeof line)) {
        delete first;
        return;
    }
    new_entry(first, line);
    cnv.head = first;

    CnvEntry* last = first;
    while (reader.read(line, sizeof line)) {
        CnvEntry* e = cnv.alloc();
        if (!e) {
            say("\1n\1rInsufficient memory available to load remainder of "
                "address file.\n");
            return;
        }
        new_entry(e, line);
        last->next = e;
        last = e;
    }
}

// Writes the book of user number n.  The new file replaces an existing one
// only once it is complete, so a failed write leaves the old book whole.
// A book a door has open (its caller is on a node) is not written: that
// visit's write-back would undo the conversion, or the conversion the
// visit.
bool write_book(long n) {
    char path[32];
    book_path(path, sizeof path, n);
    int lock = -1;
    static bool told = false;
    BookLock taken = book_lock_take(n, lock);
    if (taken == BookLock::Unusable && !told) {
        told = true;
        say("%s\n", BOOK_LOCK_UNUSABLE);
    }
    if (taken == BookLock::InUse) return false;
    struct Release {
        int h;
        ~Release() {
            if (h >= 0) host_close(h);
        }
    } release{lock};
    BookWriter out;
    if (!out.open(path)) return false;
    out.owner(cnv.name);
    for (const CnvEntry* e = cnv.head; e; e = e->next) out.entry(e->address, e->note);
    return out.commit();
}

bool is_blank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
           c == '\f';
}

}  // namespace

CnvState cnv = {nullptr, {0}, print_stdout, alloc_entry};

void cnv_reset() {
    free_list();
    cnv.name[0] = '\0';
    cnv.out = print_stdout;
    cnv.alloc = alloc_entry;
}

long cnv_read_maximum(const char* arg) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(arg);
    while (is_blank(*p)) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    long value = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        // Stop growing once past the largest user number: no overflow.
        if (value <= CNV_MAX_USER) value = value * 10 + (*p - '0');
    }
    if (value > CNV_MAX_USER) value = CNV_MAX_USER;
    return negative ? -value : value;
}

CnvResult cnv_convert_user(long n) {
    char old_path[32];
    format_bounded(old_path, sizeof old_path, "USER%ld.ADD", n);
    HostTextIn in;
    if (!in.open(old_path)) {
        say(".");
        return CNV_MISSING;
    }
    cnv.name[0] = '\0';
    load_old_file(in);
    // An old file that could not be read to its end would give a shorter
    // book: nothing is written then, and an existing book stays.
    bool whole = !in.failed();
    in.close();
    bool written = whole && write_book(n);
    free_list();
    if (!written) {
        say("\nFAILED TO CREATE NEW PV%ld.ADD FILE!!!\n\a\a", n);
        return CNV_FAILED;
    }
    say("\nUSER%ld.ADD file updated successfully!\n", n);
    return CNV_CONVERTED;
}

int cnv_run(long maximum) {
    int failures = 0;
    for (long n = 0; n <= maximum; n++) {
        if (cnv_convert_user(n) == CNV_FAILED) failures++;
    }
    say("\n\aFeel free to delete the USER[#].ADD files.  They are not used \n");
    say("with Pelvane 2.0.  They have been converted to PV[#].ADD \n");
    say("files to allow larger user bases.\n");
    return failures ? CNV_EXIT_FAILED : CNV_EXIT_DONE;
}

int pelvcnv_main(int argc, char** argv) {
    if (argc != 2) {
        say("ONLY use this program to update 1.0 USER files to 2.0!!!\n");
        say("Incorrect command line parameters!\n\a\a");
        say("\n\nThe required line parameters are:\n");
        say("     1- The maximum user number on your BBS \n");
        say("     e.g. PELVCNV 8 \n\n");
        return CNV_EXIT_USAGE;
    }
    return cnv_run(cnv_read_maximum(argv[1]));
}
