// The caller's keys on Windows, in a real second process whose standard
// input is a pipe: a key wakes the wait at once rather than at its end,
// the end of the pipe is the end of input, a program started without
// standard handles gets NUL in their place, and Ctrl-C is the break.
#include <windows.h>

#include <cstdlib>
#include <sstream>

#include "tests/windows/win_fixture.h"

namespace {

using Keys = WinDirTest;

// Starts the probe with the given standard input.
HANDLE start_probe(const std::string& mode, const std::string& out, HANDLE in) {
    std::string cmd = "\"" + probe_program() + "\" " + mode + " \"" + out + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = nullptr;
    si.hStdError = nullptr;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(probe_program().c_str(), &cmd[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &si, &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

struct Seen {
    int key;
    long waited_ms;
};

std::vector<Seen> parse(const std::string& text) {
    std::vector<Seen> seen;
    std::istringstream in(text);
    Seen s;
    while (in >> s.key >> s.waited_ms) seen.push_back(s);
    return seen;
}

TEST_F(Keys, KeyWakesTheWaitAtOnceAndTheClosedPipeEndsInput) {
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE read_end, write_end;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, &sa, 0));
    SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE probe = start_probe("keys", at("keys.txt"), read_end);
    ASSERT_NE(probe, nullptr);
    CloseHandle(read_end);
    DWORD put;
    for (char c : std::string("ab")) {
        Sleep(300);   // the probe is waiting by now
        ASSERT_TRUE(WriteFile(write_end, &c, 1, &put, nullptr));
    }
    Sleep(300);
    CloseHandle(write_end);
    ASSERT_EQ(WaitForSingleObject(probe, 30000), WAIT_OBJECT_0);
    CloseHandle(probe);
    std::vector<Seen> seen = parse(get("keys.txt"));
    ASSERT_EQ(seen.size(), 3u) << get("keys.txt");
    EXPECT_EQ(seen[0].key, 'a');
    EXPECT_EQ(seen[1].key, 'b');
    EXPECT_EQ(seen[2].key, HOST_EOF);
    // Each wait could last 20 s; it ended when the byte (or the end) came.
    for (const Seen& s : seen) EXPECT_LT(s.waited_ms, 10000) << s.key;
}

TEST_F(Keys, MissingStandardHandlesBecomeNul) {
    HANDLE probe = start_probe("handles", at("handles.txt"), GetStdHandle(STD_INPUT_HANDLE));
    ASSERT_NE(probe, nullptr);
    ASSERT_EQ(WaitForSingleObject(probe, 30000), WAIT_OBJECT_0);
    CloseHandle(probe);
    EXPECT_EQ(get("handles.txt"), "111 " + std::to_string(HOST_EOF));
}

TEST_F(Keys, CtrlCSetsTheBreakOnceAndEndsASleep) {
    // A console of its own, so that the event reaches only the probe.
    std::string cmd = "\"" + probe_program() + "\" ctrl-c \"" + at("break.txt") + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(probe_program().c_str(), &cmd[0], nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                               nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(pi.hProcess);
    std::vector<Seen> seen = parse(get("break.txt"));
    ASSERT_EQ(seen.size(), 1u) << get("break.txt");
    EXPECT_EQ(seen[0].key, 10) << "seen once, then no more";
    EXPECT_LT(seen[0].waited_ms, 10000) << "the 20 s sleep ended early";
}

}  // namespace
