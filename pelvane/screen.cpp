// The caller's visit to the address book: the time-zone start, the loop of
// passes, and the table that maps each command key to its action.
#include "pelvane/screen.h"

#include "mylibs/bbsio.h"

ScreenState screen_state;

void screen_reset() {
    screen_state = ScreenState{};
    screen_state.page_cursor = head;
}

namespace {

// Local times below follow the configured zone; a setting that cannot be
// put into the environment leaves the library's default zone in force.
void start_time_zone(const char* timezones_setting) {
    if (host_putenv(timezones_setting ? timezones_setting : "") != 0) {
        bprintf("\1h\1rUnable to set TZ, so the time may be incorrect.\r\n");
        pause();
    }
}

// What a command does to the run of passes.
enum class Next { pass, end };

Next first_page(const HandOff&) {
    screen_state.page_cursor = head;
    return Next::pass;
}

Next next_page(const HandOff&) { return Next::pass; }

Next help(const HandOff&) {
    help_command();
    return Next::pass;
}

Next add(const HandOff&) {
    add_command();
    return Next::pass;
}

Next edit(const HandOff&) {
    edit_command();
    return Next::pass;
}

Next remove(const HandOff&) {
    delete_command();
    return Next::pass;
}

Next other(const HandOff& hand) { return other_command(hand) ? Next::end : Next::pass; }

Next quit(const HandOff& hand) {
    send("QUIT", hand.exec_dir, hand.internet_option, hand.mode_word);
    return Next::end;
}

Next number(const HandOff& hand) {
    AddressEntry* picked = pick_by_number(screen_state.key);
    if (!picked) {
        report_empty_book();
        return Next::pass;
    }
    send(picked->address, hand.exec_dir, hand.internet_option, hand.mode_word);
    return Next::end;
}

struct Command {
    int key;
    Next (*run)(const HandOff&);
};

const Command commands[] = {
    {'B', first_page}, {'M', next_page}, {0, next_page},  {'H', help},
    {'A', add},        {'E', edit},      {'D', remove},   {'O', other},
    {'Q', quit},       {'1', number},    {'2', number},   {'3', number},
    {'4', number},     {'5', number},    {'6', number},   {'7', number},
    {'8', number},     {'9', number},
};

Next run_command(int key, const HandOff& hand) {
    for (const Command& c : commands)
        if (c.key == key) return c.run(hand);
    return Next::pass;   // getkeys returns nothing outside the set
}

}  // namespace

void showuser(const char* exec_dir_arg, const char* mode_word, const char* internet_option,
              const char* timezones_setting) {
    start_time_zone(timezones_setting);
    starttime = static_cast<int32_t>(host_time());

    screen_reset();
    const HandOff hand = {exec_dir_arg, mode_word, internet_option};
    for (;;) {
        // A Ctrl-C stops what was being shown or typed; it must not also
        // stop the next pass, or every later command read would return at
        // once and the screen would spin without the caller.
        aborted = 0;
        draw_pass();
        nodesync();   // messages from other nodes, before the key is read
        char keys[] = "BMAEDOQH123456789";
        screen_state.key = getkeys(keys, -1);
        if (run_command(screen_state.key, hand) == Next::end) return;
    }
}
