// Message files that are not plain files of their own: a symbolic link, a
// second name of another file (a hard link), a FIFO, a folder.  None is
// read, cut or written through: the reader reports it as a file it cannot
// open and the file elsewhere keeps every byte.  And the sizes around the
// largest file taken in looks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "mylibs/msgfiles.h"
#include "tests/support/node_session.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class PlantedFiles : public NodeSessionTest {
public:
    std::string outside() { return tree->root() + "outside.txt"; }
    std::string other_node() { return tree->node_msg_path(3); }

    // Puts `kind` where `path` should be a message file.
    void plant(const std::string& kind, const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::remove_all(path);
        if (kind == "symbolic link out of the tree") {
            ASSERT_EQ(symlink(outside().c_str(), path.c_str()), 0);
        } else if (kind == "symbolic link to node 3's file") {
            ASSERT_EQ(symlink(other_node().c_str(), path.c_str()), 0);
        } else if (kind == "hard link out of the tree") {
            ASSERT_EQ(link(outside().c_str(), path.c_str()), 0);
        } else if (kind == "dangling link") {
            ASSERT_EQ(symlink((tree->root() + "nothing.txt").c_str(), path.c_str()), 0);
        } else if (kind == "FIFO") {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else if (kind == "folder") {
            std::filesystem::create_directory(path);
        }
    }
};

const char* const kKinds[] = {"symbolic link out of the tree", "symbolic link to node 3's file",
                              "hard link out of the tree", "dangling link", "FIFO", "folder"};

TEST_F(PlantedFiles, NeverReadNorCut) {
    for (const char* kind : kKinds) {
        for (bool user : {true, false}) {
            SCOPED_TRACE(testing::Message() << kind << (user ? ", user messages" : ", node messages"));
            fresh();
            messages_visit_reset();
            bbsfix::BbsTree::write_file(outside(), "secret\r\n");
            bbsfix::BbsTree::write_file(other_node(), "for node 3\r\n");
            const std::string path = user ? tree->user_msg_path(2) : tree->node_msg_path(2);
            use(2, 2, 1, user ? NF_USER_MSG : NF_NODE_MSG);
            plant(kind, path);
            CaptureStdout();
            user ? getsmsg(2) : getnmsg();
            std::string reported = GetCapturedStdout();
            std::string shown = out();
            EXPECT_EQ(shown.find("secret"), std::string::npos) << shown;
            EXPECT_EQ(shown.find("for node 3"), std::string::npos) << shown;
            EXPECT_EQ(file(outside()), "secret\r\n");
            EXPECT_EQ(file(other_node()), "for node 3\r\n");
            // A link to a file is reported as a file that cannot be opened;
            // what is no file at all (a FIFO, a folder, nothing) is no message.
            bool found = std::string(kind).find("link") != std::string::npos && std::string(kind) != "dangling link";
            if (found && user) {
                EXPECT_NE(shown.find("Error opening "), std::string::npos) << shown;
            }
            if (found && !user) {
                EXPECT_NE(reported.find("Couldn't open "), std::string::npos) << reported;
            }
            std::filesystem::remove_all(path);
        }
    }
}

TEST_F(PlantedFiles, NoMessageIsSentThroughOne) {
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        bbsfix::BbsTree::write_file(outside(), "secret\r\n");
        bbsfix::BbsTree::write_file(other_node(), "for node 3\r\n");
        use(4, 4, 1, 0);
        plant(kind, tree->node_msg_path(4));
        CaptureStdout();
        putnmsg(4, "hello\r\n");
        std::string reported = GetCapturedStdout();
        EXPECT_NE(reported.find("Couldn't open "), std::string::npos) << reported;
        EXPECT_EQ(flags_of(4) & NF_NODE_MSG, 0) << "nothing announced";
        EXPECT_EQ(file(outside()), "secret\r\n");
        EXPECT_EQ(file(other_node()), "for node 3\r\n");
        EXPECT_FALSE(exists(tree->root() + "nothing.txt")) << "created through a dangling link";
        std::filesystem::remove_all(tree->node_msg_path(4));
    }
}

// Up to kMsgFileMax a file is taken in looks; beyond it, it is left whole
// and reported, so the sysop can deal with it.
TEST_F(PlantedFiles, SizesAroundTheLargestFileTaken) {
    const struct {
        long size;
        bool taken;
    } cases[] = {{0, false}, {kMsgShowMax, true}, {kMsgShowMax + 1, true}, {kMsgFileMax, true},
                 {kMsgFileMax + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        messages_visit_reset();
        use(2, 2, 1, NF_USER_MSG);
        std::string text(static_cast<size_t>(c.size), 'x');
        for (long i = 79; i < c.size; i += 80) text[static_cast<size_t>(i)] = '\n';
        bbsfix::BbsTree::write_file(tree->user_msg_path(2), text);
        getsmsg(2);
        std::string shown = out();
        long left = static_cast<long>(file(tree->user_msg_path(2)).size());
        if (c.taken) {
            EXPECT_EQ(left, c.size - std::min<long>(c.size, kMsgShowMax) + (c.size > kMsgShowMax ? 16 : 0))
                << "one look taken, ending after its last line";
        } else {
            EXPECT_EQ(left, c.size) << "left whole";
        }
        if (c.size > kMsgFileMax) {
            EXPECT_NE(shown.find("Error opening "), std::string::npos) << shown.substr(0, 200);
        }
        EXPECT_EQ(flags_of(2) & NF_USER_MSG, c.size == 0 || c.size > kMsgShowMax ? NF_USER_MSG : 0);
    }
}

}  // namespace
