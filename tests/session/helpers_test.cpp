// The small routines of the door interface and the user name look-up.
#include "tests/session/session_fixture.h"

using bbsfix::BbsTree;

// The letter formula explains why case does not matter: the low four bits of 'F' (0x46) and 'f'
// (0x66) are both 6, and 6 + 9 = 15. With nine digits the first is shifted out of the 32 bits.
TEST(Ahtoul, Cases) {
    struct Case {
        const char* text;
        uint32_t value;
    };
    const Case cases[] = {
        {"ff", 255}, {"FF", 255}, {"12 34", 0x12}, {"", 0}, {"1A", 0x1A}, {"12345", 0x12345},
        {"deadBEEF", 0xDEADBEEF}, {"123456789", 0x23456789},   // 32 bits kept
        {"g", 16},   // not rejected: (0x67 & 0x0F) + 9
        {" 8", 0},   // stops at the first space
    };
    for (const Case& c : cases) EXPECT_EQ(ahtoul(c.text), c.value) << '"' << c.text << '"';
}

// A tab ends the text wherever it stands, while spaces go only from the end. The \x03 run is the
// padding of name records. "x\xff" must survive: a comparison on signed characters would take 0xFF
// for a value below space and strip it.
TEST(Truncsp, Cases) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"abc\tdef", "abc"}, {"Name\x03\x03\x03", "Name"}, {"  lead  ", "  lead"}, {"line\r\n", "line"},
        {"   ", ""}, {"", ""}, {"x\xff", "x\xff"}, {"\t", ""}, {"a \x01\x1f ", "a"},
    };
    for (const Case& c : cases) {
        // truncsp edits in place, so each literal is first copied to a writable buffer.
        char buf[32];
        copy_field(buf, c.in);
        truncsp(buf);
        EXPECT_STREQ(buf, c.out) << '"' << c.in << '"';
    }
}

// An empty path stays empty, since a lone separator would turn it into the root directory. The
// second call on b shows that repeating the call changes nothing.
TEST(Backslash, AddsOnlyWhenMissingAndNeverOverruns) {
    char a[128] = "";
    backslash(a);
    EXPECT_STREQ(a, "");
    char b[128] = "/bbs/node1";
    backslash(b);
    EXPECT_STREQ(b, "/bbs/node1/");
    backslash(b);
    EXPECT_STREQ(b, "/bbs/node1/");
    char c[8] = "abcdefg";   // full: no room for the separator
    // Seven characters and the terminator fill all eight bytes; a separator would need a ninth.
    backslash(c, sizeof c);
    EXPECT_STREQ(c, "abcdefg");
}

class Files : public SessionTest {};

// Both routines run over one table, so they must agree: -1 goes with each path reported as absent.
// Names match without regard to case, and a directory does not count as a file. For "*" the length
// 5 belongs to ADDRESS.DAT; the one-byte .hidden would have given 1.
TEST_F(Files, FexistAndFlength) {
    std::string d = tree->door_dir();
    BbsTree::write_file(d + "ADDRESS.DAT", "12345");
    BbsTree::write_file(d + ".hidden", "x");
    struct Case {
        std::string path;
        bool exists;
        long length;
    };
    const Case cases[] = {
        {d + "ADDRESS.DAT", true, 5},  {d + "address.dat", true, 5}, {d + "ADDR*.*", true, 5},
        {d + "A?DRESS.DAT", true, 5},  {d + "MISSING.DAT", false, -1}, {tree->root() + "xtrn", false, -1},
        {d + ".hidden", false, -1},    {d + "*", true, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fexist(c.path.c_str()), c.exists) << c.path;
        EXPECT_EQ(flength(c.path.c_str()), c.length) << c.path;
    }
}

class Username : public SessionTest {
protected:
    // These tests call username() without running initdata, so data_dir is filled by hand. The
    // base SetUp comes first because it creates the tree.
    void SetUp() override {
        SessionTest::SetUp();
        copy_field(data_dir, tree->data_dir().c_str());
    }
    std::string name_of(int n) {
        // Drops earlier output, so a take_output() after this call returns only what this look-up
        // wrote.
        term.take_output();
        return username(n);
    }
};

// User n starts at (n - 1) * (name_len + 2), the 2 being CR and LF: 2 * 27 = 54 and 2 * 32 = 64.
// One file holds both marks, so name_len alone decides which is read.
TEST_F(Username, RecordOffsetsFollowTheRecordLength) {
    // Bytes 54 and 64 are where user 3 starts with 27- and 32-byte records.
    std::string bytes(120, 'z');
    // Six bytes replace six, which keeps later offsets in place; the \x03 bytes end the name
    // before the z filler.
    bytes.replace(54, 6, "AT54\x03\x03");
    bytes.replace(64, 6, "AT64\x03\x03");
    BbsTree::write_file(tree->names_path(), bytes);
    name_len = 25;
    EXPECT_EQ(name_of(3), "AT54");
    name_len = 30;
    EXPECT_EQ(name_of(3), "AT64");
}

TEST_F(Username, Cases) {
    struct Case {
        int name_len;
        int number;
        const char* name;
    };
    for (int len : {25, 30}) {
        // The empty second name gives a record of padding, reported as deleted. The fourth name
        // has 30 characters, so with 30-character records the cut to 25 is not due to the record
        // size.
        tree->write_names({"Ann", "", "Carol Third", "abcdefghijklmnopqrstuvwxyz0123"}, len);
        const Case cases[] = {
            {len, 1, "Ann"},
            {len, 2, "DELETED USER"},
            {len, 3, "Carol Third"},
            {len, 4, "abcdefghijklmnopqrstuvwxy"},   // cut to 25 characters
            {len, 5, "UNKNOWN USER"},                // one past the last record
            {len, 500, "UNKNOWN USER"},
            {len, 65535, "UNKNOWN USER"},
        };
        for (const Case& c : cases) {
            name_len = static_cast<uint8_t>(c.name_len);
            EXPECT_EQ(name_of(c.number), c.name) << "len " << len << " user " << c.number;
            EXPECT_EQ(term.take_output(), "");
        }
    }
}

TEST_F(Username, ShortAndDamagedFiles) {
    name_len = 25;
    BbsTree::write_file(tree->names_path(), "Ali");   // a record cut short
    EXPECT_EQ(name_of(1), "Ali");
    BbsTree::write_file(tree->names_path(), "");
    EXPECT_EQ(name_of(1), "UNKNOWN USER");
    // The explicit length 4 keeps the leading NUL. Without it the string would end there, the file
    // would be empty and the answer would be UNKNOWN USER.
    BbsTree::write_file(tree->names_path(), std::string("\0abc", 4));
    EXPECT_EQ(name_of(1), "DELETED USER");
}

TEST_F(Username, ZeroNumberMissingFileAndNoSession) {
    name_len = 25;
    EXPECT_EQ(name_of(0), "UNKNOWN USER");
    EXPECT_EQ(term.take_output(), "\ausername: called with zero usernumber\r\n");

    std::remove(tree->names_path().c_str());
    EXPECT_EQ(name_of(1), "UNKNOWN USER");
    EXPECT_EQ(term.take_output(), "\ausername: couldn't open " + tree->data_dir() + "USER/NAME.DAT\r\n");

    // An empty data_dir stands for no session: the same zero number that was reported above now
    // gives the name without a message.
    data_dir[0] = '\0';
    EXPECT_EQ(name_of(0), "UNKNOWN USER");
    EXPECT_EQ(term.take_output(), "");
}
