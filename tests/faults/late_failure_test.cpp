// A disk that runs out only when the written bytes are forced out: the
// writes all succeed, and the error comes at the sync (delayed allocation,
// a network file system), at the close, or at the rename that puts the new
// file in place.  Injected through the host layer's system-call table, in
// process, for every writer of the door and the converter.  Each time the
// old file stays whole, no temporary is left and the failure is reported.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "common/bounded.h"
#include "mylibs/bbsiovars.h"
#include "pelvane/book_internal.h"
#include "pelvane/pelvane.h"
#include "pelvcnv/convert.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/scratch_files.h"

namespace {

int fsync_no_space(int) {
    errno = ENOSPC;
    return -1;
}
int close_io_error(int fd) {
    host_sys_real.close(fd);   // the descriptor is gone either way
    errno = EIO;
    return -1;
}
int rename_no_space(const char*, const char*) {
    errno = ENOSPC;
    return -1;
}

const struct Late {
    const char* what;
    void (*inject)(HostSys&);
    bool at_sync;
} kLate[] = {
    {"sync finds the disk full", [](HostSys& s) { s.fsync = fsync_no_space; }, true},
    {"close reports an I/O error", [](HostSys& s) { s.close = close_io_error; }, false},
    {"rename fails", [](HostSys& s) { s.rename = rename_no_space; }, false},
};

std::string said;
void collect(const char* text) { said += text; }

class LateFailure : public ::testing::Test {
protected:
    ScratchDir dir;
    InDir here{dir.path()};
    FakeTerminal term;

    void SetUp() override {
        bbsio_reset_all();
        book_clear();
        user_number = 12;
        node_num = 3;
        copy_field(user_name, "Test Caller");
        copy_field(c_info, "\1c");
        term.keys(std::string(20, '\r'));
    }
    void TearDown() override {
        host_sys = host_sys_real;
        book_clear();
        cnv_reset();
    }

    // Runs `write` once for every late failure, with `before` as the file
    // `name` in `folder` (no file when empty): the file stays as it was,
    // no name comes or goes beside it, and `message` is shown or printed.
    // A writer that does not sync (a file made anew for every use) meets
    // no failure at the sync.
    void each_late(const std::string& folder, const std::string& name, const std::string& before,
                   const std::function<void()>& write, const std::string& message, bool syncs = true) {
        for (const Late& l : kLate) {
            if (l.at_sync && !syncs) continue;
            SCOPED_TRACE(l.what);
            if (!before.empty()) write_bytes(folder + name, before);
            const std::vector<std::string> names = names_in(folder);
            term.take_output();
            said.clear();
            l.inject(host_sys);
            write();
            host_sys = host_sys_real;
            std::string shown = term.take_output() + said;
            EXPECT_NE(shown.find(message), std::string::npos) << shown;
            EXPECT_EQ(read_bytes(folder + name), before);
            EXPECT_EQ(names_in(folder), names) << "no temporary left";
        }
    }
};

TEST_F(LateFailure, BookWriteBack) {
    const std::string before = "Test Caller\r\nold@node.example\r\nkept\r\n";
    add_address("new@node.example", "written");
    each_late(dir.path() + "/", "PV12.ADD", before, [] { EXPECT_NE(write_user(), 0); },
              "\r\n\aFailed to open PV12.ADD file.\r\n");
}

TEST_F(LateFailure, NewBook) {
    write_bytes(dir / "ADDRESS.DAT", "sysop@node.example\r\nThe sysop\r\n");
    each_late(dir.path() + "/", "PV12.ADD", "",
              [] { EXPECT_EQ(exit_code_of([] { read_add("SUUCP"); }), 1); }, "Failed to create PV12.ADD file.\r\n");
}

TEST_F(LateFailure, Script) {
    const std::string exec = dir / "exec/";
    ASSERT_EQ(mkdir(exec.c_str(), 0755), 0);
    const std::string before = "print \"earlier\"\r\n";
    each_late(exec, "pelv3.src", before, [&] { send("Jo Ann@1:2/3", exec.c_str(), "NONE", "EMAIL"); },
              "\aThe mail could not be prepared: no mail will be sent.\r\n", false);
}

TEST_F(LateFailure, ConvertedBook) {
    write_bytes(dir / "USER7.ADD", "Old Owner\r\nold@node.example\r\n");
    write_bytes(dir / "PELVANE.LCK", "");   // the book lock file, made by the first run
    const std::string before = "Old Owner\r\nearlier@node.example\r\nkept\r\n";
    cnv.out = collect;
    each_late(dir.path() + "/", "PV7.ADD", before, [] { EXPECT_EQ(cnv_convert_user(7), CNV_FAILED); },
              "\nFAILED TO CREATE NEW PV7.ADD FILE!!!\n");
}

}  // namespace
