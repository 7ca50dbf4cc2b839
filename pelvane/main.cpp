// Entry point of the door.
#include "pelvane/pelvane.h"

int main(int argc, char** argv) { return pelvane_main(argc, argv); }
