// Session data from the drop file (placeholder).
#include "mylibs/xsdk.h"

void initdata() {}
int nopen(const char*, int) { return -1; }
void truncsp(char*) {}
void backslash(char*) {}
void backslash(char*, size_t) {}
bool fexist(const char*) { return false; }
long flength(const char*) { return -1; }
uint32_t ahtoul(const char*) { return 0; }
char* username(int) { static char n[26] = "UNKNOWN USER"; return n; }
