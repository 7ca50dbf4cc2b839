// The help screen: what the door does, its commands and hot keys, and the
// caller's own addresses on this system (Internet, Fidonet, QWK NetMail).
#include <cstring>

#include "common/bounded.h"
#include "doorkit/kit.h"
#include "mylibs/bbsio.h"
#include "pelvane/screen.h"

namespace {

// The name the system's addresses are built from: the real name where user
// names are aliases, else the user name.
const char* base_name() { return realnames == 'N' ? user_realname : user_name; }

// Words of `name` (split at runs of blanks, none at the ends) joined by dots.
void dotted_words(const char* name, char* out, size_t size) {
    // The result is never longer than the name, since each dot stands for at least one blank. A
    // name without words leaves out empty, which is what mailbox_name tests for.
    out[0] = '\0';
    const char* p = name;
    while (*p) {
        while (*p == ' ') p++;
        // Blanks at the end stop the loop here, before a dot is written: " JOHN  DOE " gives
        // "JOHN.DOE".
        if (!*p) break;
        // At least 1, because p stands on a non-blank; this keeps the outer loop moving.
        size_t len = strcspn(p, " ");
        if (out[0]) append_bounded(out, size, ".");
        char word[sizeof user_realname];
        copy_prefix(word, sizeof word, p, len);
        append_bounded(out, size, word);
        p += len;
    }
}

struct CommandHelp {
    char key;
    const char* text;
};

// Shown in this order. Each text carries its own line end, as commands() adds none.
const CommandHelp command_help[] = {
    {'B', "Go to the beginning of your address book.\r\n"},
    {'M', "More, list the next page of addresses.\r\n"},
    {'A', "Add an address to your address book. \r\n"},
    {'D', "Delete an address from your address book. \r\n"},
    {'E', "Edit an address in your address book. \r\n"},
    {'#', "Choose a number (1-9) to send mail to that address. \r\n"},
    {'O', "Other, send e-mail to an address not in your address book. \r\n"},
    {'H', "View this Help screen. \r\n"},
    {'Q', "Quit Pelvane without sending a message.\r\n"},
};

void about() {
    bprintf("\1l\1n                      %s%s Help Screen\r\n", c_head, kit_control.kit_prog_name);
    bprintf("\1n%sPelvane allows you to create a personal address book and makes sending\r\n",
            c_info);
    bputs("e-mail to other users around the world simpler. From now on, when you send\r\n");
    bputs("NetMail you will interact with Pelvane.  You can add, edit, and delete\r\n");
    bputs("addresses in your address book.  Then simply pick the number of an address you\r\n");
    bputs("want to send e-mail to and Pelvane will automatically address your message.\r\n\r\n");
}

void commands() {
    bprintf("\1n%sThe commands to use in Pelvane:\r\n", c_input);
    for (const CommandHelp& c : command_help)
        bprintf("\1n%s%c \1n%s- %s", c_input, c.key, c_info, c.text);
    bprintf("\1n%sCtrl-U \1n%s See who is online. \1n%sCtrl-P \1n%s Send a message to another "
            "node.\r\n\r\n",
            c_input, c_info, c_input, c_info);
}

void own_addresses() {
    if (book_compare(int_add, "NONE") != 0) {
        // The 8 extra bytes alone hold a five-digit user number and its NUL.
        char mailbox[sizeof user_realname + 8];
        mailbox_name(mailbox, sizeof mailbox);
        bprintf("\1n%sYour Internet address   : \1n%s%s@%s\r\n", c_info, c_input, mailbox, int_add);
    }
    // The base name keeps its blanks here: JOHN DOE is not turned into JOHN.DOE.
    if (book_compare(fido_add, "NONE") != 0)
        bprintf("\1n%sYour Fidonet address    : \1n%s%s@%s\r\n", c_info, c_input, base_name(),
                fido_add);
    // Takes user_name even where realnames makes base_name() choose the real name.
    if (book_compare(qwk_add, "NONE") != 0)
        bprintf("\1n%sYour QWK NetMail address: \1n%s%s@%s\r\n", c_info, c_input, user_name,
                qwk_add);
}

}  // namespace

// size must be at least 1, since dotted_words stores the first NUL unchecked.
void mailbox_name(char* out, size_t size) {
    dotted_words(base_name(), out, size);
    // If the base name was user_name already, this only repeats the blank result.
    if (!out[0]) dotted_words(user_name, out, size);
    // User 12 with blank names gets "12".
    if (!out[0]) format_bounded(out, size, "%u", static_cast<unsigned>(user_number));
}

void help_command() {
    about();
    commands();
    own_addresses();
    // Holds the text until the caller has read it, since the next page drawing clears the screen.
    pause();
}
