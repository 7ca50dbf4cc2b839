// Entry point of the door (and, with CONFIG, of the configuration editor).
#include "host/host.h"
#include "pelvane/pelvane.h"

int main(int argc, char** argv) {
    host_open_std_handles();
    return pelvane_main(argc, argv);
}
