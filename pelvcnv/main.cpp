// Entry point of the converter.
#include "host/host.h"
#include "pelvcnv/convert.h"

int main(int argc, char** argv) {
    host_open_std_handles();
    return pelvcnv_main(argc, argv);
}
