// The folder-listing memo.  Windows finds a name in any letter case in one
// call of its own, with no folder read to spare: nothing to keep.
#include "host/host.h"

HostFolderMemo::HostFolderMemo() {}
HostFolderMemo::~HostFolderMemo() {}
