// The door's shared-file opener against real Windows sharing violations:
// another handle holds the file sharing nothing and lets go of it after a
// given number of the door's attempts (counted at CreateFile, so the
// release is tied to the attempt, not to time; the fake clock makes the
// waits free).
#include "tests/session/session_fixture.h"
#include "tests/windows/win_fixture.h"

namespace {

int attempts = 0;
int release_at = 0;
int holder = -1;

void* counting_create(const char* path, unsigned long access, unsigned long share, unsigned long disposition,
                      unsigned long flags) {
    attempts++;
    if (attempts == release_at && holder >= 0) {
        host_close(holder);
        holder = -1;
    }
    return host_sys_real.CreateFileA(path, access, share, disposition, flags);
}

class WinNopen : public SessionTest {
protected:
    std::string path;
    void SetUp() override {
        SessionTest::SetUp();
        path = win_path(tree->data_dir()) + "SHARED.DAT";
        bbsfix::BbsTree::write_file(path, "shared");
    }
    void TearDown() override {
        host_sys = host_sys_real;
        if (holder >= 0) host_close(holder);
        holder = -1;
        SessionTest::TearDown();
    }
    int waits() const { return static_cast<int>(term.slept_ms / 55); }
};

TEST_F(WinNopen, SharingViolationsAreRetriedAsOnDos) {
    const struct {
        int release_at;   // 0: never
        int attempts, waits;
        bool collision;
    } cases[] = {
        {1, 1, 0, false}, {12, 12, 1, false}, {27, 27, 16, true}, {51, 51, 40, true}, {0, 51, 40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release_at);
        holder = host_open(path.c_str(), HOST_RDWR, HOST_DENY_ALL);
        ASSERT_GE(holder, 0);
        host_sys.CreateFileA = counting_create;
        attempts = 0;
        release_at = c.release_at;
        term.slept_ms = 0;
        term.take_output();
        int handle = nopen(path.c_str(), HOST_RDWR);
        host_sys = host_sys_real;
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(waits(), c.waits);
        std::string expect;
        if (c.collision)
            expect = "\r\nNOPEN COLLISION - File: " + path + " Count: " + std::to_string(c.attempts - 1) + "\r\n";
        if (c.release_at == 0) expect = "\a\r\nNOPEN: ACCESS DENIED\r\n\a";
        EXPECT_EQ(term.take_output(), expect);
        if (c.release_at == 0) {
            EXPECT_EQ(handle, -1);
            host_close(holder);
            holder = -1;
        } else {
            ASSERT_GE(handle, 0);
            char buf[6];
            EXPECT_EQ(host_read(handle, buf, 6), 6);
            host_close(handle);
        }
        EXPECT_EQ(read_bytes(path), "shared") << "nothing lost";
    }
}

}  // namespace
