// Eight real processes, each the door of one node, all at once, 200
// messages each, in one tree on the local disk (tests/support/node_stress.h).
#include <gtest/gtest.h>

#include "tests/support/node_stress.h"

TEST(NodesAtOnce, EveryMessageOnceInOrderAndNoFlagLost) { node_stress(NodeStress{}); }
