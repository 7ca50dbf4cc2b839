// What the cluster tests share: a BBS tree with the built door laid out on
// the shared volume, and running programs on machine B while the test
// process itself is on machine A.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bbs/lib/fixture.h"
#include "tests/cluster/bed_fixture.h"
#include "tests/support/door_runner.h"

// Every test runs on machine A: the test process moves there first.  The
// tests share the bed, run side by side, except those that take the file
// server itself away (OnTheBedAlone): they wait until they have the bed to
// themselves, and the others wait for them.
class OnTheBed : public ::testing::Test {
public:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(bed::up(&why)) << why;
        ASSERT_TRUE(take_bed(alone())) << "cannot take the bed's lock";
        ASSERT_TRUE(bed::enter_machine('a')) << "cannot move to machine A";
    }
    void TearDown() override { let_bed_go(); }

protected:
    virtual bool alone() const { return false; }

private:
    bool take_bed(bool alone);
    void let_bed_go();
    int bed_lock_ = -1;
};

class OnTheBedAlone : public OnTheBed {
protected:
    bool alone() const override { return true; }
};

// A tree on the volume for `nodes` callers: user n ("Caller n") on node n,
// plain terminals, the built door and compiler stand-in.
std::unique_ptr<bbsfix::BbsTree> shared_tree(const std::string& name, int nodes);

// The door (or any program: spec.program, spec.args) run on machine m.
RunResult door_on(char m, const bbsfix::BbsTree& tree, int node, RunSpec spec);
RunResult program_on(char m, const std::string& program, RunSpec spec);
// The node tool on machine m, acting on the tree.
int bbsnode_on(char m, const bbsfix::BbsTree& tree, const std::vector<std::string>& args);
