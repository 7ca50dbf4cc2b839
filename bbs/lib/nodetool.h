// What the BBS and the other nodes do to the shared node files, for the
// node tool, the demo and the tests: open a tree's NODE.DAB, grow it to a
// number of nodes, change a node's record under its lock, and leave user
// and node messages with their flags, by the same sharing rules the door
// follows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mylibs/bbsio.h"

// Points the door interface at a BBS tree: ctrl_dir and data_dir (a
// trailing separator is added), opens NODE.DAB read/write without a sharing
// restriction into `nodefile` (created when `create` and missing) and sets
// sys_nodes to the number of whole records in it.  False when it cannot be
// opened.
bool bbs_attach(const char* ctrl, const char* data, bool create);
void bbs_detach();

// Grows NODE.DAB with idle records until it holds `nodes` of them; records
// already there are left alone.  sys_nodes follows.
bool bbs_grow_nodes(int nodes);

// A change to one node record: each field is set only when its `set_` mark
// is on; flags can be replaced or have bits raised and lowered.
struct NodeChange {
    bool set_status = false, set_activity = false, set_caller = false;
    bool set_rate = false, set_detail = false, set_errors = false, set_flags = false;
    uint8_t status = 0, activity = 0, errors = 0;
    uint16_t caller = 0, rate = 0, detail = 0, flags = 0;
    uint16_t raise = 0, lower = 0;  // applied after set_flags
};

// Lock-read, change, write back.  False when the record could not be read.
bool bbs_change_node(uint8_t number, const NodeChange& change);

// Appends `text` to user `user`'s message file and raises NF_USER_MSG on
// every node where that user is on (in use or quiet).  0 done, 1 the file
// could not be opened, 2 the write failed (nothing of it stays), 3 the
// message is in the file but a node could not be flagged.
int bbs_leave_user_msg(unsigned user, const char* text);
// The same for a node's message file; the node is flagged when in use.
int bbs_leave_node_msg(uint8_t node, const char* text);
