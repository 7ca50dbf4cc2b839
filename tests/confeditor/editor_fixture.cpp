// Helpers of the configuration editor tests (see editor_fixture.h).
#include "tests/confeditor/editor_fixture.h"

#include <cstdlib>
#include <cstring>

#include "common/bounded.h"
#include "doorkit/kit.h"
#include "pelvane/pelvane.h"
#include "pelvane/version.h"
#include "tests/support/test_env.h"

const std::string kDefaultFile =
    "SysopName No Name\r\n"
    "SystemName Unknown Board\r\n"
    "InternetOption None\r\n"
    "TimeZone TZ=CST6EDT\r\n"
    "c_sen \1g\r\n"
    "c_ndt \1g\1h\r\n"
    "c_bord \1b\1h\r\n"
    "c_head \1c\1h\r\n"
    "c_num \1w\1h\r\n"
    "c_adds \1m\1h\r\n"
    "c_input \1y\1h\r\n"
    "c_info \1c\r\n"
    "c_empt \1k\1h\r\n"
    "int_add NONE\r\n"
    "fido_add NONE\r\n"
    "qwk_add NONE\r\n"
    "RealNames FALSE\r\n"
    ";DisableLogging\r\n";

// ---------------------------------------------------------------- screen

Screen::Screen() {
    memset(cells_, ' ', sizeof cells_);
    memset(attrs_, 7, sizeof attrs_);
}

void Screen::put(char c) {
    if (col_ >= 80) {
        col_ = 0;
        row_++;
    }
    if (row_ >= 25) {
        memmove(cells_[0], cells_[1], sizeof cells_ - sizeof cells_[0]);
        memmove(attrs_[0], attrs_[1], sizeof attrs_ - sizeof attrs_[0]);
        memset(cells_[24], ' ', sizeof cells_[24]);
        memset(attrs_[24], 7, sizeof attrs_[24]);
        row_ = 24;
    }
    cells_[row_][col_] = c;
    attrs_[row_][col_] = attr_;
    col_++;
}

void Screen::sgr(const std::vector<int>& params) {
    static const int pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI colour -> PC
    for (int p : params) {
        if (p == 0) attr_ = 7;
        else if (p == 1) attr_ |= 0x08;
        else if (p == 5) attr_ |= 0x80;
        else if (p >= 30 && p <= 37) attr_ = static_cast<uint8_t>((attr_ & ~0x07) | pc[p - 30]);
        else if (p >= 40 && p <= 47) attr_ = static_cast<uint8_t>((attr_ & ~0x70) | (pc[p - 40] << 4));
    }
}

void Screen::feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); i++) {
        char c = bytes[i];
        if (c == '\033' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::vector<int> params;
            int n = -1;
            size_t j = i + 2;
            for (; j < bytes.size(); j++) {
                char d = bytes[j];
                if (d >= '0' && d <= '9') {
                    n = (n < 0 ? 0 : n * 10) + (d - '0');
                } else if (d == ';') {
                    params.push_back(n < 0 ? 0 : n);
                    n = -1;
                } else {
                    break;
                }
            }
            params.push_back(n < 0 ? 0 : n);
            char final = j < bytes.size() ? bytes[j] : '\0';
            if (final == 'H') {
                row_ = (params[0] > 0 ? params[0] : 1) - 1;
                col_ = (params.size() > 1 && params[1] > 0 ? params[1] : 1) - 1;
            } else if (final == 'J' && params[0] == 2) {
                memset(cells_, ' ', sizeof cells_);
                memset(attrs_, 7, sizeof attrs_);
                clears_++;
            } else if (final == 'm') {
                sgr(params);
            }
            i = j;
        } else if (c == '\r') {
            col_ = 0;
        } else if (c == '\n') {
            if (++row_ >= 25) {
                row_ = 24;
                memmove(cells_[0], cells_[1], sizeof cells_ - sizeof cells_[0]);
                memmove(attrs_[0], attrs_[1], sizeof attrs_ - sizeof attrs_[0]);
                memset(cells_[24], ' ', sizeof cells_[24]);
            }
        } else if (c == '\b') {
            if (col_ > 0) col_--;
        } else {
            put(c);
        }
    }
}

std::string Screen::row(int row) const {
    std::string s(cells_[row - 1], 80);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

char Screen::at(int row, int column) const { return cells_[row - 1][column - 1]; }
uint8_t Screen::attr(int row, int column) const { return attrs_[row - 1][column - 1]; }

// ---------------------------------------------------------------- console

ScriptedConsole* ScriptedConsole::current = nullptr;

struct ScriptedConsoleHooks {
    static void out(const char* bytes, int n) { ScriptedConsole::current->out.append(bytes, static_cast<size_t>(n)); }
    static int key() {
        ScriptedConsole* c = ScriptedConsole::current;
        c->asked.push_back(c->out.size());
        if (c->next_ >= c->keys_.size()) return -1;
        return static_cast<unsigned char>(c->keys_[c->next_++]);
    }
};

PinnedLocale::PinnedLocale(const char* locale) {
    const char* now = getenv("LC_ALL");
    had_ = now != nullptr;
    if (now) saved_ = now;
    set_test_env("LC_ALL", locale);
}

PinnedLocale::~PinnedLocale() {
    set_test_env("LC_ALL", had_ ? saved_.c_str() : nullptr);
}

ScriptedConsole::ScriptedConsole(const std::string& keys, const char* locale) : locale_(locale), keys_(keys) {
    kit_console_reset();
    current = this;
    kit_console = KitConsole{ScriptedConsoleHooks::out, ScriptedConsoleHooks::key};
}

ScriptedConsole::~ScriptedConsole() {
    kit_console_close();
    kit_console_reset();
    current = nullptr;
}

// ---------------------------------------------------------------- editor

void prepare_editor(const std::string& config_path) {
    kit_control_reset();
    kit_state = KitState{};
    copy_field(kit_control.kit_prog_name, PELV_PROGRAM_NAME);
    copy_field(configfile, config_path.c_str());
    kit_control.kit_config_filename = configfile;
    kit_control.kit_force_local = true;
    kit_control.user_ansi = true;  // what the kit's start-up gives in local mode
}

Screen EditorRun::screen_at(size_t k) const {
    Screen s;
    s.feed(k < asked.size() ? out.substr(0, asked[k]) : out);
    return s;
}

Screen EditorRun::screen() const { return screen_at(asked.size()); }

EditorRun run_editor(const std::string& path, const std::string& keys) {
    prepare_editor(path);
    EditorRun r;
    {
        ScriptedConsole con(keys);
        Config();
        r.out = con.out;
        r.asked = con.asked;
        r.keys_left = con.keys_left();
    }
    return r;
}
