// The drop file read into the session data: every kind of line, the three
// directory rules, optional lines, and damaged files.
#include <functional>

#include "tests/session/session_fixture.h"

using bbsfix::BbsTree;
using bbsfix::CallerProfile;
using bbsfix::dropfile_line;

namespace {

// setup changes the profile before start-up, and check looks at the session variables afterwards.
// Both get the tree, because expected paths depend on where it was created. An exit_code of -1
// means that start-up got through, and 1 that it ended the program with that code.
struct DropCase {
    const char* name;
    std::function<void(CallerProfile&, const BbsTree&)> setup;
    std::function<void(const BbsTree&)> check;
    int exit_code = -1;
};

// Makes a std::string of a literal, so that EXPECT_EQ against a character array compares the text
// and not two addresses.
std::string s(const char* text) { return text; }

// Five folders of ten characters each, so a cut at 50 or at 40 falls exactly between two folders
// and the expected path is easy to write down.
const std::string kLong50 = "/abcdefghi/abcdefghi/abcdefghi/abcdefghi/abcdefghi";   // 50 characters

}  // namespace

class DropFile : public SessionTest {};

TEST_F(DropFile, FullProfileFillsEveryField) {
    CallerProfile p;
    p.user_name = "Alice Caller";
    p.sys_name = "Test System";
    p.sys_op = "Sy Sop";
    p.sys_guru = "Guru";
    p.timeleft = 1234;
    p.rows = 25;
    p.credits = 100000;
    p.level = 90;
    p.birth = "12/31/69";
    p.sex = "F";
    p.user_number = 12;
    p.phone = "123-456-7890";
    p.com_port = 2;
    p.com_irq = 5;
    p.com_base = "3f8";
    p.com_rate = 38400;
    p.mdm_yes1 = false;
    p.mdm_yes2 = true;
    p.modem = {"ATZ", "AT&F", "ATH", "ATDT", "ATH1", "ATA"};
    p.msr = 1193046;
    // The trailing blanks of the first name are to be trimmed away, and the empty third name still
    // counts as an entry of the table.
    p.xtrns = {"Chess  ", "Pelvane", ""};
    p.flags1 = "AB";
    p.flags2 = "C";
    p.exempt = "T";
    p.rest = "C";
    p.expire = "2a3b4c5d";
    p.address = "1 Main St";
    p.location = "Springfield";
    p.zipcode = "12345";
    p.flags3 = "X";
    p.flags4 = "YZ";
    p.mswtyp = 3;
    p.real_name = "Alice Real";
    p.dce = 14400;
    p.sys_id = "TESTSYS";
    // Hexadecimal, like com_base and expire, and in lower-case digits; 1a must arrive as 0x1A.
    p.node_misc = "1a";
    ASSERT_EQ(start(p), -1) << stdout_text;
    EXPECT_STREQ(user_name, "Alice Caller");
    EXPECT_STREQ(sys_name, "Test System");
    EXPECT_STREQ(sys_op, "Sy Sop");
    EXPECT_STREQ(sys_guru, "Guru");
    EXPECT_EQ(ctrl_dir, tree->ctrl_dir());
    EXPECT_EQ(data_dir, tree->data_dir());
    // The node count, node number and terminal are not set above; these values come from the
    // profile's defaults.
    EXPECT_EQ(sys_nodes, 4);
    EXPECT_EQ(node_num, 1);
    EXPECT_EQ(timeleft, 1234);
    EXPECT_EQ(user_misc, UM_ANSI | UM_COLOR);
    EXPECT_EQ(user_rows, 25);
    EXPECT_EQ(user_cdt, 100000u);
    EXPECT_EQ(user_level, 90);
    EXPECT_STREQ(user_birth, "12/31/69");
    EXPECT_EQ(user_sex, 'F');
    EXPECT_EQ(user_number, 12);
    EXPECT_STREQ(user_phone, "123-456-7890");
    EXPECT_EQ(com_port, 2);
    EXPECT_EQ(com_irq, 5);
    EXPECT_EQ(com_base, 0x3f8);
    EXPECT_EQ(com_rate, 38400u);
    // Each modem answer has its own bit: the first is no and the second yes, so only 0x02 is set.
    // With both on, the table test below expects 0x03.
    EXPECT_EQ(mdm_misc, 0x02);
    // The first and the last of the six modem strings are checked, so a string that is skipped or
    // read twice would shift the last one.
    EXPECT_STREQ(mdm_init, "ATZ");
    EXPECT_STREQ(mdm_answ, "ATA");
    EXPECT_EQ(msr, 1193046u);
    ASSERT_EQ(total_xtrns, 3);
    EXPECT_STREQ(xtrn[0], "Chess");
    EXPECT_STREQ(xtrn[1], "Pelvane");
    EXPECT_STREQ(xtrn[2], "");
    EXPECT_STREQ(user_flags1, "AB");
    EXPECT_STREQ(user_flags2, "C");
    EXPECT_STREQ(user_exempt, "T");
    EXPECT_STREQ(user_rest, "C");
    EXPECT_EQ(user_expire, 0x2a3b4c5du);
    EXPECT_STREQ(user_address, "1 Main St");
    EXPECT_STREQ(user_location, "Springfield");
    EXPECT_STREQ(user_zipcode, "12345");
    EXPECT_STREQ(user_flags3, "X");
    EXPECT_STREQ(user_flags4, "YZ");
    EXPECT_EQ(mswtyp, 3);
    EXPECT_STREQ(user_realname, "Alice Real");
    EXPECT_EQ(user_dce, 14400u);
    EXPECT_EQ(exec_dir, tree->exec_dir());
    EXPECT_EQ(text_dir, tree->text_dir());
    EXPECT_EQ(temp_dir, tree->node_dir() + "temp/");
    EXPECT_STREQ(sys_id, "TESTSYS");
    EXPECT_EQ(node_misc, 0x1Au);
    // An open node file and a known name length show that start-up went beyond the drop file and
    // found the files of the tree as well.
    EXPECT_GE(nodefile, 0);
    EXPECT_EQ(name_len, 25);
}

TEST_F(DropFile, TableOfLines) {
    const DropCase cases[] = {
        // line 10: exact case
        {"terminal Y", [](CallerProfile& p, const BbsTree&) { p.raw_lines[10] = "Y"; },
         [](const BbsTree&) { EXPECT_EQ(user_misc, UM_ANSI | UM_COLOR); }},
        {"terminal M", [](CallerProfile& p, const BbsTree&) { p.raw_lines[10] = "M"; },
         [](const BbsTree&) { EXPECT_EQ(user_misc, UM_ANSI); }},
        {"terminal y", [](CallerProfile& p, const BbsTree&) { p.raw_lines[10] = "y"; },
         [](const BbsTree&) { EXPECT_EQ(user_misc, 0); }},
        {"terminal Yes", [](CallerProfile& p, const BbsTree&) { p.raw_lines[10] = "Yes"; },
         [](const BbsTree&) { EXPECT_EQ(user_misc, UM_ANSI | UM_COLOR); }},
        {"terminal blank", [](CallerProfile& p, const BbsTree&) { p.raw_lines[10] = ""; },
         [](const BbsTree&) { EXPECT_EQ(user_misc, 0); }},
        // modem flags: first character, either case
        {"modem y/Y", [](CallerProfile& p, const BbsTree&) { p.raw_lines[23] = "yes"; p.raw_lines[24] = "Y"; },
         [](const BbsTree&) { EXPECT_EQ(mdm_misc, 0x03); }},
        // numbers
        {"number with trailing text", [](CallerProfile& p, const BbsTree&) { p.raw_lines[17] = "  42abc"; },
         [](const BbsTree&) { EXPECT_EQ(user_number, 42); }},
        {"number that is not one", [](CallerProfile& p, const BbsTree&) { p.raw_lines[17] = "twelve"; },
         [](const BbsTree&) { EXPECT_EQ(user_number, 0); }},
        {"negative number keeps low bits", [](CallerProfile& p, const BbsTree&) { p.raw_lines[17] = "-1"; },
         [](const BbsTree&) { EXPECT_EQ(user_number, 65535); }},
        {"number wider than its field", [](CallerProfile& p, const BbsTree&) {
             // Values too large for their field wrap instead of stopping at the maximum: 70000
             // leaves 4464 in 16 bits, and 300 leaves 44 in 8 bits.
             p.raw_lines[9] = "70000";
             p.raw_lines[7] = "300";
             p.raw_lines[22] = "99999999999999999999";
         },
         [](const BbsTree&) {
             EXPECT_EQ(timeleft, 70000 & 0xFFFF);
             EXPECT_EQ(sys_nodes, 300 & 0xFF);
             EXPECT_EQ(com_rate, 1661992959u);   // 99999999999999999999 mod 2^32
         }},
        {"hex with blanks", [](CallerProfile& p, const BbsTree&) { p.raw_lines[21] = "  2F8  "; },
         [](const BbsTree&) { EXPECT_EQ(com_base, 0x2F8); }},
        {"hex wider than 16 bits", [](CallerProfile& p, const BbsTree&) { p.raw_lines[21] = "12345"; },
         [](const BbsTree&) { EXPECT_EQ(com_base, 0x2345); }},
        // texts: cut then trimmed, or trimmed then cut
        {"name cut to 25 then trimmed", [](CallerProfile& p, const BbsTree&) {
             // The cut at 25 keeps the 24 letters and one blank, and the trim then removes that
             // blank. In the other order the blank would stay at the end of the name.
             p.raw_lines[1] = "ABCDEFGHIJKLMNOPQRSTUVWX  tail";
         },
         [](const BbsTree&) { EXPECT_STREQ(user_name, "ABCDEFGHIJKLMNOPQRSTUVWX"); }},
        {"birth trimmed then cut to 8", [](CallerProfile& p, const BbsTree&) { p.raw_lines[15] = "01/02/1970\t junk"; },
         [](const BbsTree&) { EXPECT_STREQ(user_birth, "01/02/19"); }},
        {"name with a TAB keeps what stands before it", [](CallerProfile& p, const BbsTree&) {
             // A TAB ends the text for the trim, wherever it stands, so the surname is lost. The
             // birth date case relies on the same rule before its cut to 8.
             p.raw_lines[1] = "Bob\tSmith";
         },
         [](const BbsTree&) { EXPECT_STREQ(user_name, "Bob"); }},
        {"flags are cut to 26, not trimmed", [](CallerProfile& p, const BbsTree&) {
             // 30 characters, of which the four digits fall to the cut at 26. The blank after T
             // has to survive, because these fields are not trimmed.
             p.flags1 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
             p.exempt = "T ";
         },
         [](const BbsTree&) {
             EXPECT_STREQ(user_flags1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
             EXPECT_STREQ(user_exempt, "T ");
         }},
        {"real name trimmed then cut to 25", [](CallerProfile& p, const BbsTree&) {
             // The trim works at the end of the text only, so the three leading blanks stay and
             // use up part of the 25 characters: 3 blanks and 22 letters remain.
             p.real_name = "   Abcdefghijklmnopqrstuvwxyz";
         },
         [](const BbsTree&) { EXPECT_STREQ(user_realname, "   Abcdefghijklmnopqrstuv"); }},
        // program table
        {"program table count larger than the file", [](CallerProfile& p, const BbsTree&) {
             p.raw_lines[32] = "3";
             p.last_line = 33;
             p.raw_lines[33] = "Only one";
         },
         [](const BbsTree&) {
             // Asserted and not just expected, because the lines below index the table up to entry
             // 2.
             ASSERT_EQ(total_xtrns, 3);
             EXPECT_STREQ(xtrn[0], "Only one");
             EXPECT_STREQ(xtrn[1], "");
             EXPECT_STREQ(xtrn[2], "");
         }},
        {"file ends before the program table count", [](CallerProfile& p, const BbsTree&) { p.last_line = 31; },
         [](const BbsTree&) {
             EXPECT_EQ(total_xtrns, 0);
             EXPECT_EQ(xtrn, nullptr);
         }},
        // node_misc
        {"node_misc blank", [](CallerProfile& p, const BbsTree&) { p.node_misc = ""; },
         [](const BbsTree&) { EXPECT_EQ(node_misc, 0xFFFF8000u); }},
        {"node_misc 8000 between blanks", [](CallerProfile& p, const BbsTree&) { p.node_misc = "  8000  "; },
         [](const BbsTree&) { EXPECT_EQ(node_misc, 0x8000u); }},
        {"node_misc 1A", [](CallerProfile& p, const BbsTree&) { p.node_misc = "1A"; },
         [](const BbsTree&) { EXPECT_EQ(node_misc, 0x1Au); }},
        {"node_misc 12345", [](CallerProfile& p, const BbsTree&) { p.node_misc = "12345"; },
         [](const BbsTree&) { EXPECT_EQ(node_misc, 0x2345u); }},
        {"node_misc missing", [](CallerProfile& p, const BbsTree&) { p.last_line = dropfile_line(p, 49); },
         [](const BbsTree&) { EXPECT_EQ(node_misc, 0xFFFF8000u); }},
        // mswtyp
        {"mswtyp present", [](CallerProfile& p, const BbsTree&) { p.mswtyp = 9; },
         [](const BbsTree&) { EXPECT_EQ(mswtyp, 9); }},
        {"mswtyp unchanged at an early end", [](CallerProfile& p, const BbsTree&) { p.last_line = dropfile_line(p, 42); },
         [](const BbsTree&) { EXPECT_EQ(mswtyp, 77); }},
        {"mswtyp blank but present", [](CallerProfile& p, const BbsTree&) { p.raw_lines[dropfile_line(p, 43)] = ""; },
         [](const BbsTree&) { EXPECT_EQ(mswtyp, 0); }},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh profile per case keeps the changes of one case out of the next; the tree stays
        // the same.
        CallerProfile p;
        c.setup(p, *tree);
        mswtyp = 77;
        EXPECT_EQ(start(p), c.exit_code) << stdout_text;
        c.check(*tree);
    }
}

TEST_F(DropFile, DirectoryRules) {
    // A blank line and a missing line mean different things. Blank exec gives the current
    // directory, missing exec the folder beside the control directory; blank temp gives the node
    // directory itself, missing temp its temp folder. Control and data lines are cut at 50 and 40
    // characters before they are resolved, so the /../x behind the long control path is gone
    // before it could have an effect. The cases with code 1 name a control or data directory that
    // the tree does not have, and the resolved path is checked all the same.
    const DropCase cases[] = {
        // rule 1: control and data directories
        {"control line relative to the node directory", [](CallerProfile& p, const BbsTree&) { p.ctrl_dir = "../ctrl"; },
         [](const BbsTree& t) { EXPECT_EQ(ctrl_dir, t.ctrl_dir()); }},
        {"control line ./ gives a folder below the node directory",
         [](CallerProfile& p, const BbsTree&) { p.ctrl_dir = "./CTRL"; },
         [](const BbsTree& t) { EXPECT_EQ(ctrl_dir, t.node_dir() + "CTRL/"); }, 1},
        {"data line relative, trailing separator added", [](CallerProfile& p, const BbsTree&) { p.data_dir = "../data"; },
         [](const BbsTree& t) { EXPECT_EQ(data_dir, t.data_dir()); }},
        {"control line with trailing blanks", [](CallerProfile& p, const BbsTree& t) { p.ctrl_dir = t.ctrl_dir() + "   "; },
         [](const BbsTree& t) { EXPECT_EQ(ctrl_dir, t.ctrl_dir()); }},
        {"data line cut to 40 characters", [](CallerProfile& p, const BbsTree&) { p.data_dir = kLong50 + "/x"; },
         [](const BbsTree&) { EXPECT_EQ(data_dir, kLong50.substr(0, 40) + "/"); }, 1},
        {"control line cut to 50 characters, too long a full path kept as it is",
         [](CallerProfile& p, const BbsTree&) { p.ctrl_dir = kLong50 + "/../x"; },
         [](const BbsTree&) { EXPECT_EQ(ctrl_dir, kLong50 + "/"); }, 1},
        {"control line with .. resolved",
         [](CallerProfile& p, const BbsTree&) { p.ctrl_dir = "/abcdefghi/abcdefghi/abcdefghi/abcdefghi/../c"; },
         [](const BbsTree&) { EXPECT_EQ(ctrl_dir, s("/abcdefghi/abcdefghi/abcdefghi/c/")); }, 1},
        // rule 2: exec and text directories
        {"exec and text missing: beside the control directory",
         [](CallerProfile& p, const BbsTree&) { p.last_line = dropfile_line(p, 45); },
         [](const BbsTree& t) {
             EXPECT_EQ(exec_dir, t.exec_dir());
             EXPECT_EQ(text_dir, t.text_dir());
             EXPECT_EQ(temp_dir, t.node_dir() + "temp/");
         }},
        {"exec present but blank: the current directory", [](CallerProfile& p, const BbsTree&) { p.exec_dir = ""; },
         [](const BbsTree& t) { EXPECT_EQ(exec_dir, t.root()); }},
        {"exec relative", [](CallerProfile& p, const BbsTree&) { p.exec_dir = "../exec/"; },
         [](const BbsTree& t) { EXPECT_EQ(exec_dir, t.exec_dir()); }},
        {"exec absolute cut to 50", [](CallerProfile& p, const BbsTree&) { p.exec_dir = kLong50 + "zzz"; },
         [](const BbsTree&) { EXPECT_EQ(exec_dir, kLong50 + "/"); }},
        {"text relative to the current directory when it does not begin with .",
         [](CallerProfile& p, const BbsTree&) { p.text_dir = "text"; },
         [](const BbsTree& t) { EXPECT_EQ(text_dir, t.text_dir()); }},
        // rule 3: temp directory
        {"temp blank: the node directory itself", [](CallerProfile& p, const BbsTree&) { p.temp_dir = ""; },
         [](const BbsTree& t) { EXPECT_EQ(temp_dir, t.node_dir()); }},
        {"temp D:TEMP taken unchanged", [](CallerProfile& p, const BbsTree&) { p.temp_dir = "D:TEMP"; },
         [](const BbsTree& t) { EXPECT_EQ(temp_dir, t.root() + "D:TEMP/"); }},
        {"temp TMP below the node directory", [](CallerProfile& p, const BbsTree&) { p.temp_dir = "TMP"; },
         [](const BbsTree& t) { EXPECT_EQ(temp_dir, t.node_dir() + "TMP/"); }},
        {"temp absolute", [](CallerProfile& p, const BbsTree&) { p.temp_dir = "/var/tmp"; },
         [](const BbsTree&) { EXPECT_EQ(temp_dir, s("/var/tmp/")); }},
        {"temp missing", [](CallerProfile& p, const BbsTree&) { p.last_line = dropfile_line(p, 47); },
         [](const BbsTree& t) { EXPECT_EQ(temp_dir, t.node_dir() + "temp/"); }},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        CallerProfile p;
        c.setup(p, *tree);
        // An expected failure does not end the case: the check below still runs, since the
        // directories are set before start-up gives up.
        EXPECT_EQ(start(p), c.exit_code) << stdout_text;
        c.check(*tree);
    }
}

TEST_F(DropFile, EndsRightAfterTheRequiredLines) {
    CallerProfile p;
    p.xtrns = {"One", "Two"};
    // The program table is filled first, because dropfile_line() works out the position from the
    // profile and the lines behind the table move with its length.
    p.last_line = dropfile_line(p, 37);
    // This value lies beyond the last line written, so it must not arrive; the address is expected
    // to be empty.
    p.address = "x";
    mswtyp = 5;
    ASSERT_EQ(start(p), -1) << stdout_text;
    EXPECT_STREQ(user_address, "");
    EXPECT_STREQ(user_location, "");
    EXPECT_STREQ(user_zipcode, "");
    EXPECT_STREQ(user_flags3, "");
    EXPECT_STREQ(user_realname, "");
    EXPECT_STREQ(sys_id, "");
    EXPECT_EQ(user_dce, 0u);
    // The exception among the missing fields: texts become empty and user_dce 0, but mswtyp keeps
    // what it held before the start.
    EXPECT_EQ(mswtyp, 5);
    EXPECT_EQ(exec_dir, tree->exec_dir());
    EXPECT_EQ(text_dir, tree->text_dir());
    EXPECT_EQ(temp_dir, tree->node_dir() + "temp/");
    EXPECT_EQ(node_misc, 0xFFFF8000u);
}

TEST_F(DropFile, DefaultFoldersKeepTheTreesLetterCase) {
    bbsfix::TreeOptions o;
    o.upper_case = true;
    // Replaces the fixture's tree, so it has to come before start(), which works in the current
    // tree.
    make_tree(o);
    CallerProfile p;
    p.last_line = dropfile_line(p, 45);
    ASSERT_EQ(start(p), -1) << stdout_text;
    // With no exec or text line to copy from, the spelling must come from the folders found on
    // disk. On a file system that tells case apart, a fixed exec/ would miss EXEC/.
    EXPECT_EQ(exec_dir, tree->root() + "EXEC/");
    EXPECT_EQ(text_dir, tree->root() + "TEXT/");
    EXPECT_EQ(temp_dir, tree->node_dir() + "TEMP/");
    EXPECT_EQ(name_len, 25);
    EXPECT_GE(nodefile, 0);
}

TEST_F(DropFile, LineEndsAndEndOfFileMarks) {
    CallerProfile p;
    p.line_end = "\n";
    p.user_name = "Bare LF";
    ASSERT_EQ(start(p), -1);
    EXPECT_STREQ(user_name, "Bare LF");
    // The exec line stands near the end of the file, so a right value here means that the lines
    // before it were counted correctly with bare line feeds too.
    EXPECT_EQ(exec_dir, tree->exec_dir());

    // Ctrl-Z ends the file: the lines after it are missing.
    CallerProfile z;
    // Two literals side by side, since in a single one the hex escape would take in the 4 as a
    // further digit. The 4 behind the Ctrl-Z must not be read as the value of the line.
    z.raw_lines[dropfile_line(z, 43)] = "\x1a" "4";
    mswtyp = 11;
    ASSERT_EQ(start(z), -1);
    EXPECT_EQ(mswtyp, 11);
    EXPECT_EQ(node_misc, 0xFFFF8000u);

    // A last line without a line end still counts.
    CallerProfile f;
    f.node_misc = "20";
    // node_misc is the last line of the file, so losing an unfinished line would show as the
    // default 0xFFFF8000 instead of 0x20.
    f.no_final_line_end = true;
    ASSERT_EQ(start(f), -1);
    EXPECT_EQ(node_misc, 0x20u);
}

TEST_F(DropFile, LongLinesAreCutAndTheRestDropped) {
    CallerProfile p;
    p.raw_lines[1] = std::string(500, 'N');
    // Far longer than the field, with extra carriage returns before the real line end. The reader
    // has to drop the rest up to that end, or the leftover would be taken for the next lines.
    p.raw_lines[18] = std::string(5000, '5') + "\r\r\r";
    p.raw_lines[2] = "System";
    p.user_number = 7;
    ASSERT_EQ(start(p), -1);
    EXPECT_EQ(std::string(user_name), std::string(25, 'N'));
    EXPECT_STREQ(sys_name, "System");
    EXPECT_EQ(std::string(user_phone), std::string(12, '5'));
    EXPECT_EQ(user_number, 7);      // line 17 before the long line
    EXPECT_EQ(com_port, 0);         // line 19 after it kept its place
    // A directory from far behind both long lines; it comes out right only when neither of them
    // shifted the count.
    EXPECT_EQ(exec_dir, tree->exec_dir());
}

TEST_F(DropFile, BinaryGarbageStaysInsideTheFields) {
    std::string garbage;
    // Since 37 is odd, the low byte runs through all 256 values before it repeats, so 300 steps
    // include NUL, line ends and Ctrl-Z. The garbage can therefore also split a line or end the
    // file early.
    for (int i = 0; i < 300; i++) garbage.push_back(static_cast<char>((i * 37 + 11) & 0xff));
    for (int line = 1; line <= 52; line++) {
        if (line == 5 || line == 6) continue;   // keep the tree's directories
        SCOPED_TRACE(line);
        CallerProfile p;
        p.raw_lines[line] = garbage;
        int code = start(p);
        // Damaged input may let start-up through or end it with code 1, depending on the line hit;
        // any other code is a failure.
        EXPECT_TRUE(code == -1 || code == 1) << code;
        // The limits are the longest texts the fields may hold: 25 for the name, 127 for a
        // directory and 26 for the flags.
        EXPECT_LE(strlen(user_name), 25u);
        EXPECT_LE(strlen(exec_dir), 127u);
        EXPECT_LE(strlen(temp_dir), 127u);
        EXPECT_LE(strlen(user_flags1), 26u);
    }
}

TEST_F(DropFile, CutShortAtAnyLine) {
    CallerProfile base;
    base.xtrns = {"A", "B"};
    // Taken from the profile with its two programs, so that the loop reaches the last line even
    // though the table pushes it down.
    int total = dropfile_line(base, 50);
    for (int last = 0; last <= total; last++) {
        SCOPED_TRACE(last);
        // A copy per round, so the cut made for one length does not stay for the next.
        CallerProfile p = base;
        p.last_line = last;
        if (last == 0) p.raw_lines.clear();
        if (last == 0) {
            // An empty file is put in place by hand and read with start_written(), which takes the
            // drop file as it stands on disk.
            tree->write_file(tree->dropfile_path(), "");
            EXPECT_EQ(start_written(), 1);   // no control directory: no node file
            continue;
        }
        int code = start(p);
        // Without the control and data lines the node and name files are
        // looked for in the current directory (the tree's root) and missed.
        EXPECT_EQ(code, last >= 6 ? -1 : 1) << stdout_text;
        EXPECT_EQ(total_xtrns, last >= 32 ? 2 : 0);
    }
}

TEST_F(DropFile, IntrsbbsGivesMsrAndIsDeleted) {
    // The number in this file takes the place of the drop file's msr, which is set to a different
    // value here so that the source can be told apart.
    tree->write_intrsbbs("305419896");
    CallerProfile p;
    p.msr = 5;
    ASSERT_EQ(start(p), -1);
    EXPECT_EQ(msr, 305419896u);
    EXPECT_FALSE(BbsTree::find_nocase(tree->node_dir(), "intrsbbs.dat").has_value());

    // The second start in the same tree finds the file gone and falls back to the 5 from the drop
    // file. Without the deletion it would see the old number again.
    ASSERT_EQ(start(p), -1);
    EXPECT_EQ(msr, 5u);
}

TEST_F(DropFile, RunStateAfterStartUp) {
    CallerProfile p;
    // Values left over from an earlier run; start-up has to replace them, not just rely on zeroed
    // variables.
    sec_warn = 1;
    sec_timeout = 2;
    lastnodemsg = 3;
    ASSERT_EQ(start(p), -1);
    EXPECT_EQ(sec_warn, 180);
    EXPECT_EQ(sec_timeout, 300);
    EXPECT_EQ(sysop_level, 90);
    EXPECT_EQ(lastnodemsg, 0);
    EXPECT_EQ(mnehigh, 15);
    EXPECT_EQ(mnelow, 2);
    EXPECT_EQ(con_fp, 2);
    // The start time is kept in 32 bits, so the clock's value is narrowed in the same way before
    // the comparison.
    EXPECT_EQ(starttime, static_cast<int32_t>(host_time()));
    EXPECT_EQ(curatr, 7);
    // The ANSI caller's first output resets the attribute.
    EXPECT_EQ(term.take_output(), "\033[0m");

    // The second start runs with a plain caller, whose terminal must not be sent the reset
    // sequence. The output of the first start was already taken above, so an empty result speaks
    // for this start alone.
    p.terminal = bbsfix::Terminal::Plain;
    ASSERT_EQ(start(p), -1);
    EXPECT_EQ(term.take_output(), "");
}
