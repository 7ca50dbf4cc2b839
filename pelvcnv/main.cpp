// Entry point of the converter.
#include "pelvcnv/convert.h"

int main(int argc, char** argv) { return pelvcnv_main(argc, argv); }
