// Address book store (placeholder).
#include "pelvane/pelvane.h"

AddressEntry* head;
int book_compare(const char*, const char*) { return 0; }
void read_add(const char*) {}
void add_address(const char*, const char*) {}
void del_address(AddressEntry*, AddressEntry*) {}
int write_user() { return 0; }
void book_clear() {}
