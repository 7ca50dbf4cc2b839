// The node-message stress: several real processes, each the door of one
// node, all sending and reading node and user messages at once in one BBS
// tree; checked with the test framework's expectations afterwards (every
// message exactly once, whole and in order; no message behind a cleared
// flag; no node record changed but in its message flags).
#pragma once

#include <functional>
#include <string>

struct NodeStress {
    int nodes = 8;
    int messages_each = 200;
    int deadline_s = 60;      // a hang fails the test instead of the suite
    std::string root;         // where the tree is laid out; "" = a temporary folder
    // Run first in node n's process (before it opens anything): where
    // that node runs; false ends the node as failed.
    std::function<bool(int node)> enter;
};

void node_stress(const NodeStress& run);
