// The small BBS tree the file targets share, laid out once in the scratch
// folder (4 nodes, the door on node 2, three users in 25-character
// records), and the session values of a door started in it.
#pragma once

#include <string>

#include "bbs/lib/fixture.h"

enum { kTreeNodes = 4, kTreeNode = 2, kTreeUser = 2 };

bbsfix::BbsTree& fuzz_tree();

// The door interface's session values as start-up leaves them in the tree
// (directories, node, user, NODE.DAB open in `nodefile`); the node records
// are rewritten idle and the message files removed.  Call after the
// session's reset.
void fuzz_session_in_tree();
// Closes NODE.DAB if it is open, so no handle outlives its input.
void fuzz_close_nodefile();
