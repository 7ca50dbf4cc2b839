// pelvadm import's vcard reader: the input is the file, read as import reads
// it (see fuzz/support/adm_import.h for what is checked).
#include "fuzz/support/adm_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_adm_import("vcard", data, size);
    return 0;
}
