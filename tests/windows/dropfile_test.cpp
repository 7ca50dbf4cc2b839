// The drop file's directories as a Windows BBS writes them: backslashes,
// a drive letter, upper-case folders copied from DOS.  Forward slashes
// are taken too; what the door keeps is always the full path with '\'
// separators and the folders spelled as stored.
#include <windows.h>

#include "mylibs/msgfiles.h"
#include "tests/session/session_fixture.h"
#include "tests/windows/win_fixture.h"

namespace {

// The tree has a short root (the control line is cut to 50 characters).
class WinDropFile : public SessionTest {
protected:
    std::string root;
    void SetUp() override {
        DoorTerminalTest::SetUp();
        bbsfix::TreeOptions o;
        o.upper_case = true;
        make_tree(o);
        root = full(tree->root());
        if (root.back() == '\\') root.pop_back();
    }
    std::string in_tree(const char* rest) const { return root + "\\" + rest; }
};

TEST_F(WinDropFile, DirectoriesWithEitherSeparatorBecomeFullWindowsPaths) {
    const struct {
        const char* name;
        std::string ctrl, data, exec, temp;
        const char* want_ctrl;
        const char* want_data;
        const char* want_exec;
        const char* want_temp;
    } cases[] = {
        {"backslashes", in_tree("CTRL\\"), in_tree("DATA\\"), in_tree("EXEC\\"), in_tree("NODE1\\TEMP\\"),
         "CTRL\\", "DATA\\", "EXEC\\", "NODE1\\TEMP\\"},
        {"forward slashes, no trailing one", root + "/CTRL/", root + "/DATA", in_tree("EXEC"), root + "/NODE1/TEMP",
         "CTRL\\", "DATA\\", "EXEC\\", "NODE1\\TEMP\\"},
        // Directories from the drop file are used as the BBS spells them.
        {"lower case, relative", "..\\ctrl", "../data/", "..\\exec\\", "temp", "ctrl\\", "data\\", "exec\\",
         "NODE1\\temp\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bbsfix::CallerProfile p;
        p.ctrl_dir = c.ctrl;
        p.data_dir = c.data;
        p.exec_dir = c.exec;
        p.temp_dir = c.temp;
        ASSERT_EQ(start(p), -1) << stdout_text << term.out;
        EXPECT_EQ(std::string(ctrl_dir), in_tree(c.want_ctrl));
        EXPECT_EQ(std::string(data_dir), in_tree(c.want_data));
        EXPECT_EQ(std::string(exec_dir), in_tree(c.want_exec));
        EXPECT_EQ(std::string(temp_dir), in_tree(c.want_temp));
        EXPECT_GE(nodefile, 0) << "NODE.DAB opened";
        EXPECT_STREQ(user_name, "Test Caller") << "found in USER\\NAME.DAT";
        char name[256];
        user_msg_name(7, name, sizeof name);
        EXPECT_EQ(std::string(name), in_tree(c.want_data) + "MSGS\\0007.MSG");
    }
}

TEST_F(WinDropFile, MissingExecAndTextAreBesideTheControlDirectoryAsStored) {
    bbsfix::CallerProfile p;
    p.ctrl_dir = in_tree("ctrl\\");
    p.last_line = bbsfix::dropfile_line(p, 45);
    ASSERT_EQ(start(p), -1) << stdout_text << term.out;
    EXPECT_EQ(std::string(exec_dir), in_tree("EXEC\\"));
    EXPECT_EQ(std::string(text_dir), in_tree("TEXT\\"));
    EXPECT_EQ(std::string(temp_dir), in_tree("NODE1\\TEMP\\"));
}

TEST_F(WinDropFile, TempOnTheDriveRootIsTakenAsWritten) {
    bbsfix::CallerProfile p;
    p.temp_dir = "\\TEMP";
    ASSERT_EQ(start(p), -1) << stdout_text << term.out;
    EXPECT_EQ(std::string(temp_dir), root.substr(0, 2) + "\\TEMP\\");
}

}  // namespace
