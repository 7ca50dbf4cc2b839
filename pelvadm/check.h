// pelvadm check: one line per check, "ok", "warn" or "PROBLEM" in front,
// the problem followed by what to do.  Only problems make the exit code.
#pragma once

#include <string>

#include "pelvadm/adm.h"

void check_ok(const char* what, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void check_warn(const char* what, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void check_problem(const char* what, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int check_problems();

// The folder and its file system on one line; a network file system is
// warned about.
void check_folder(const char* what, const char* dir, const char* shown);
// Whether the door can create a file in dir (a temporary, made and taken
// away again, as the door's own writes do).
bool check_can_create(const char* dir);

// The parts, in the order they run.
// The node directory from the argument or SBBSNODE, as a full path; ""
// when neither names one.
std::string check_node_dir(const char* arg);
bool check_session(const std::string& node_dir);   // false: nothing else to check
void check_bbs_files();
void check_compiler();
void check_door_dir();
void check_configuration();
void check_caller_book();
