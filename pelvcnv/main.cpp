// Entry point of the converter.
int pelvcnv_main(int argc, char** argv);
int main(int argc, char** argv) { return pelvcnv_main(argc, argv); }
