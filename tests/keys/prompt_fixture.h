// Every kind of prompt that reads the caller's keys (command keys, a
// number, the two questions, the pause, a line), run on a fake terminal of
// its own with scripted keys: what it gave, the key read after it, the
// exit code when the run ended and what the caller saw.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mylibs/keys_internal.h"
#include "tests/support/door_terminal.h"

struct Prompt {
    const char* name;
    std::string answer;              // the keys that end the prompt after the sequence
    std::function<std::string()> run;  // what the prompt gave, as text
};

inline std::string number(int n) { return std::to_string(n); }

inline const std::vector<Prompt>& prompts() {
    static const std::vector<Prompt> all = {
        {"menu", "Q", [] {
             char keys[] = "BMAEDOQH123456789";
             return number(getkeys(keys, -1));
         }},
        {"number", "3", [] {
             char keys[] = "QA";
             return number(getkeys(keys, 9));
         }},
        {"yes/no", "n", [] { return number(yesno("Save")); }},
        {"no/yes", "y", [] { return number(noyes("Delete")); }},
        {"pause", "", [] {
             pause();
             return std::string("paused");
         }},
        {"line", "ab\r", [] {
             char line[21] = "";
             int n = getstr(line, 20, K_LINE);
             return number(n) + ":" + line;
         }},
    };
    return all;
}

class PromptTest : public DoorTerminalTest {
protected:
    struct Outcome {
        std::string result;  // what the prompt gave
        int next = -1;       // the key read after it
        int code = -1;       // the exit code when the run ended, else -1
        std::string shown;   // what the caller saw
        int64_t ended_ms = 0;  // the fake clock when the run ended or returned
        bool operator==(const Outcome& o) const {
            return result == o.result && next == o.next && code == o.code && shown == o.shown;
        }
    };

    // How the key after the prompt is read: as it comes (getkey), or as a
    // prompt reads one, a terminal key's sequence being one key press.
    enum class Next { Raw, AsAPrompt };

    // Runs the prompt on a terminal of its own with these keys (and the
    // timed ones `more` adds), then reads one more key.
    Outcome on_keys(const Prompt& p, const std::string& keys,
                    const std::function<void(FakeTerminal&)>& more = nullptr, Next how = Next::Raw) {
        fresh();
        FakeTerminal t;
        t.keys(keys);
        if (more) more(t);
        // The caller came in just now.
        starttime = static_cast<int32_t>(host_time());
        Outcome o;
        o.code = exit_code_of([&] {
            o.result = p.run();
            o.next = static_cast<unsigned char>(getkey(0));
            while (how == Next::AsAPrompt && o.next == 27) {
                drop_key_sequence();
                o.next = static_cast<unsigned char>(getkey(0));
            }
        });
        o.shown = t.out;
        o.ended_ms = t.now_ms;
        return o;
    }
    void SetUp() override {
        DoorTerminalTest::SetUp();
        caller(UM_ANSI | UM_COLOR);
    }
};
