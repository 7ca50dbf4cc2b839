// Loading the caller's book at start-up, and making a new book for a
// caller who has none (or whose file belongs to someone else).
#include "common/bounded.h"
#include "mylibs/bbsio.h"
#include "pelvane/book_internal.h"

// The maker's own entries of a new book when the system has no ADDRESS.DAT.
const char book_maker_fidonet[] = "Tamsin Rooke@1:64999/17";
const char book_maker_internet[] = "tamsin.rooke@example.net";

namespace {

// Longer than any user name, so a longer first line cut here never
// compares equal to the caller's name.
const size_t NAME_LINE = 81;
const size_t PIECE = 1000;

// ADDRESS.DAT byte for byte, except that LF goes out as CR LF.
void copy_address_dat(int handle, HostTextOut& out) {
    char piece[PIECE];
    for (;;) {
        long n = host_read(handle, piece, sizeof piece);
        if (n <= 0) break;   // a read error ends the copy like the end of the file
        long start = 0;
        for (long i = 0; i < n; i++) {
            if (piece[i] != '\n') continue;
            out.put_raw(piece + start, static_cast<size_t>(i - start));
            out.put_raw("\r\n", 2);
            start = i + 1;
        }
        out.put_raw(piece + start, static_cast<size_t>(n - start));
    }
}

void write_builtin_entries(const char* internet_option, HostTextOut& out) {
    out.put(book_maker_fidonet);
    out.put("\nAuthor's Fidonet address\n");
    if (book_compare(internet_option, "NONE") != 0) {
        out.put(book_maker_internet);
        out.put("\nAuthor's Internet address\n");
    }
}

[[noreturn]] void cannot_create(const char* path) {
    bprintf("\1r\1i\1hFailed to create %s file.\r\n\1n\a", path);
    host_exit(1);
}

// Loads the entries after the name line into `head`, in file order.  true
// when the file ended inside its last entry.
bool load_entries(BookEntryReader& in) {
    AddressEntry* last = book_entry_alloc();
    if (!last) {
        bprintf("\1n\1rInsufficient memory available to load address file.\1n\r\n");
        pause();
        return false;
    }
    if (!in.entry(*last)) {
        book_entry_free(last);
        return false;
    }
    head = last;
    BookEntry read{};
    while (in.entry(read)) {
        AddressEntry* entry = book_entry_alloc();
        if (!entry) {
            bprintf("\1n\1rInsufficient memory available to load remainder of address file.\r\n");
            pause();
            return false;
        }
        copy_field(entry->address, read.address);
        copy_field(entry->note, read.note);
        last->next = entry;
        last = entry;
        read = BookEntry{};
    }
    return in.cut();
}

void remember_loaded(const char* owner, bool cut) {
    book_loaded = BookCopy{};
    copy_field(book_loaded.owner, owner);
    book_loaded.entries.reserve(book_length());
    for (const AddressEntry* e = head; e; e = e->next) book_loaded.entries.push_back(book_entry_of(*e));
    book_loaded.cut = cut;
}

}  // namespace

void newfile(const char* path, const char* internet_option, BookEntryReader& reader) {
    HostTextOut out;
    if (!out.open(path)) cannot_create(path);
    out.put(user_name);
    out.put("\n");
    char dat[512];
    int handle = host_find("ADDRESS.DAT", dat, sizeof dat) ? nopen(dat, HOST_RDONLY) : -1;
    if (handle < 0) {
        write_builtin_entries(internet_option, out);
    } else {
        copy_address_dat(handle, out);
        host_close(handle);
    }
    // The old file (another caller's book, say) is replaced only by a
    // complete new one.
    if (!out.commit()) cannot_create(path);
    if (!reader.open(out.path())) {
        bprintf("\1r\1h\1iFailed to open new file, something is wrong...\r\nExiting!\r\n\1n\a");
        host_exit(1);
    }
}

bool book_unreadable = false;
BookCopy book_loaded;

namespace {
// A read error is not the end of the book: writing back what came before
// it (or replacing a book whose name line failed to read) would lose the
// rest.  The entries read stay usable; the file stays as it is.
void keep_unreadable_book() {
    book_unreadable = true;
    bprintf("\r\n\1n%s\aPV%d.ADD could not be read; it is kept as it is.\r\n", c_info, user_number);
    pause();
}

bool kept_after_read_error(BookEntryReader& in) {
    if (!in.failed()) return false;
    in.close();
    keep_unreadable_book();
    return true;
}
}  // namespace

void read_add(const char* internet_option) {
    book_unreadable = false;
    char name[16];
    book_path(name, sizeof name, user_number);
    BookEntryReader in;
    char owner[NAME_LINE];
    if (!in.open(name)) {
        // A book that is there but cannot be opened (another program holds
        // it, or its permissions shut the door out) is no missing book: a
        // new one would replace it and lose every entry.
        if (host_find(name, nullptr, 0)) {
            keep_unreadable_book();
            return;
        }
        bprintf("\r\n\1l\1n%sFailed to open PV%d.ADD file.\r\n", c_info, user_number);
        bprintf("Creating new Address Book file for you.\r\n");
        pause();
        newfile(name, internet_option, in);
    }
    in.owner(owner, sizeof owner);
    if (kept_after_read_error(in)) return;
    if (book_compare(owner, user_name) != 0) {
        in.close();
        bprintf("\r\n\1n%sYour name doesn't match that in PV%d.ADD file.\r\n", c_info, user_number);
        bprintf("A new Address Book file will be created for you.\r\n");
        pause();
        newfile(name, internet_option, in);
        in.owner(owner, sizeof owner);
    }
    bool cut = in.cut();
    if (load_entries(in)) cut = true;
    if (kept_after_read_error(in)) return;
    in.close();
    remember_loaded(owner, cut);
}
