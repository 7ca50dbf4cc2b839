// In-process start-up of the door interface in a BBS tree: the fake
// terminal, every global at its load value, the tree's node directory in
// node_dir, the tree's root as the working directory (short, so the
// full-path rule takes over what it resolves), stdout captured on demand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bbs/lib/fixture.h"
#include "common/bounded.h"
#include "mylibs/bbsio.h"
#include "tests/support/door_terminal.h"
#include "tests/support/scratch_files.h"

class SessionTest : public DoorTerminalTest {
protected:
    std::unique_ptr<bbsfix::BbsTree> tree;
    std::unique_ptr<InDir> in_root;
    std::string stdout_text;

    void SetUp() override {
        DoorTerminalTest::SetUp();
        make_tree(bbsfix::TreeOptions());
    }
    void TearDown() override {
        close_nodefile();
        in_root.reset();
        DoorTerminalTest::TearDown();
    }

    void make_tree(const bbsfix::TreeOptions& o) {
        in_root.reset();
        tree = std::make_unique<bbsfix::BbsTree>(o);
        in_root = std::make_unique<InDir>(tree->root());
    }
    void close_nodefile() {
        if (nodefile >= 0) host_close(nodefile);
        nodefile = -1;
    }
    // Writes the drop file and runs initdata from load values; the exit
    // code when it ended the program, -1 when it returned.
    int start(const bbsfix::CallerProfile& p) {
        tree->write_dropfile(p);
        return start_written();
    }
    int start_written() {
        close_nodefile();
        uint16_t keep_mswtyp = mswtyp;
        bbsio_reset_all();
        mswtyp = keep_mswtyp;
        copy_field(node_dir, tree->node_dir().c_str());
        term.take_output();
        ::testing::internal::CaptureStdout();
        int code = exit_code_of([] { initdata(); });
        stdout_text = ::testing::internal::GetCapturedStdout();
        return code;
    }
    static std::string full(const std::string& path) {
        char buf[512];
        host_fullpath(path.c_str(), buf, sizeof buf);
        return buf;
    }
};
