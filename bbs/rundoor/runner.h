// rundoor's platform half: starts the door as the BBS would and shows its
// caller output in this terminal or console.
#pragma once

// Runs program[0] (argument vector program, null-terminated) in door_dir
// with SBBSNODE=node_dir; a bare name is door_dir's program when there is
// one there, else one found along PATH.  Returns the door's exit code.
int rundoor_run(char* node_dir, char* door_dir, char** program);
