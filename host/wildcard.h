// DOS-style matching of file names against patterns with * and ?, without
// regard to (ASCII) letter case.  Portable: no system calls.
#pragma once

bool host_wild_match(const char* pattern, const char* name);
bool host_has_wildcard(const char* name);
