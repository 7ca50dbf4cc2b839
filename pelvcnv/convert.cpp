// Converter of release 1.0 address books (placeholder).
int pelvcnv_main(int, char**) { return 0; }
