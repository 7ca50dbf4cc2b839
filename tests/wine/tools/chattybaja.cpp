// chattybaja: a compiler that reports at length on standard output (an
// eighth of a megabyte, twice what a pipe holds) and then succeeds,
// writing the module a real one would: the script's name with ".BIN" for
// ".SRC".
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    for (int i = 0; i < 1600; i++)
        std::printf("chattybaja: line %05d of the compiler's report, nobody reads it ..........\n", i);
    std::fflush(stdout);
    std::string module = argv[1];
    size_t n = module.size();
    if (n >= 4 && (module.compare(n - 4, 4, ".SRC") == 0 || module.compare(n - 4, 4, ".src") == 0))
        module = module.substr(0, n - 4);
    module += ".BIN";
    FILE* f = std::fopen(module.c_str(), "wb");
    if (!f) return 1;
    std::fputs("compiled by chattybaja\n", f);
    return std::fclose(f) == 0 ? 0 : 1;
}
