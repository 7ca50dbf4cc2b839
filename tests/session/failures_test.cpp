// Start-up failures of the door interface (message, exit code 1) and the
// measure of the user name file.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tests/session/session_fixture.h"

using bbsfix::BbsTree;
using bbsfix::CallerProfile;

namespace {
// Builds 40 bytes in which only byte 25 is the caller's choice, so the two binary cases below
// differ in that byte alone. The cast keeps the low eight bits: i = 5 gives 272, stored as 16.
std::string binary(char at25) {
    std::string b;
    for (int i = 0; i < 40; i++) b.push_back(static_cast<char>(i * 53 + 7));
    b[2] = '\0';
    b[25] = at25;
    return b;
}
}  // namespace

class StartFailure : public SessionTest {};

TEST_F(StartFailure, MissingDropFile) {
    std::remove(tree->dropfile_path().c_str());
    // start() would write the drop file again, so this test goes straight to start_written().
    EXPECT_EQ(start_written(), 1);
    EXPECT_EQ(stdout_text, "Can't open " + tree->node_dir() + "XTRN.DAT\r\n");
    EXPECT_EQ(term.take_output(), "");
    EXPECT_EQ(nodefile, -1);
}

TEST_F(StartFailure, MissingNodeFileIsReportedToTheCaller) {
    std::remove(tree->node_dab_path().c_str());
    EXPECT_EQ(start(CallerProfile()), 1);
    EXPECT_EQ(stdout_text, "");
    std::string out = term.take_output();
    EXPECT_NE(out.find("\r\n\aError opening " + tree->ctrl_dir() + "NODE.DAB\r\n"), std::string::npos) << out;
    EXPECT_EQ(nodefile, -1);
}

TEST_F(StartFailure, MissingNameFile) {
    std::remove(tree->names_path().c_str());
    EXPECT_EQ(start(CallerProfile()), 1);
    EXPECT_EQ(stdout_text, "\r\n\aError opening " + tree->data_dir() + "USER/NAME.DAT\r\n");
}

TEST_F(StartFailure, UnreadableIntrsbbs) {
    tree->write_intrsbbs("1");
    // The file is there but cannot be opened.
    HostSys saved = host_sys;
    host_sys.open = [](const char* path, int flags, mode_t mode) {
        if (strstr(path, "intrsbbs.dat")) {
            errno = EACCES;
            return -1;
        }
        return host_sys_real.open(path, flags, mode);
    };
    int code = start(CallerProfile());
    // Restored before the checks, so that nothing after the start runs with the failing open.
    host_sys = saved;
    EXPECT_EQ(code, 1);
    EXPECT_EQ(stdout_text, "Can't open " + tree->node_dir() + "INTRSBBS.DAT\n");
}

// The cases agree on one rule: a CR at offset 25 means 25-character names, and anything else, a
// file too short to have that byte included, means 30.
TEST_F(StartFailure, NameRecordLengthFromTheFirstRecord) {
    struct Case {
        const char* name;
        std::string bytes;
        int name_len;
    };
    const Case cases[] = {
        {"25-character records", BbsTree::name_record("Ann", 25) + BbsTree::name_record("Bob", 25), 25},
        {"30-character records", BbsTree::name_record("Ann", 30), 30},
        {"one 25-character record", BbsTree::name_record("Ann", 25), 25},
        {"shorter than one record", "Ann\x03\x03\r\n", 30},
        {"26 bytes, CR last", std::string(25, 'x') + "\r", 25},
        {"25 bytes", std::string(25, 'x'), 30},
        {"empty", "", 30},
        {"binary, LF at byte 25", binary('\n'), 30},
        {"binary, CR at byte 25", binary('\r'), 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BbsTree::write_file(tree->names_path(), c.bytes);
        name_len = 0;
        // -1 means initdata returned normally; a start that exited has no measured length worth
        // comparing.
        ASSERT_EQ(start(CallerProfile()), -1);
        EXPECT_EQ(name_len, c.name_len);
    }
}
