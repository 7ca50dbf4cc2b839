// Entry point of the sysop's tool.
#include "host/host.h"
#include "pelvadm/adm.h"

int pelvadm_main(int argc, char** argv);

int main(int argc, char** argv) {
    host_open_std_handles();
    return pelvadm_main(argc, argv);
}
