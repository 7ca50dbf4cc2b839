// The node-message stress with its nodes split over two machines: odd
// nodes run on machine A, even nodes on machine B, all in one tree on the
// shared volume.
#include "tests/cluster/cluster_fixture.h"
#include "tests/support/node_stress.h"

TEST_F(OnTheBed, NodeMessagesAcrossMachinesEachOnceInOrder) {
    NodeStress run;
    run.root = bed::fresh_dir("stress");
    run.deadline_s = 240;
    run.enter = [](int node) { return node % 2 == 1 || bed::enter_machine('b'); };
    node_stress(run);
}
