// What the five import-format targets share: the input read as a file of
// one format, every card turned into a book entry by pelvadm's rules, and
// the checks on both.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads data as `format` ("vcard", "csv", ...).  Checks: every card's line
// is within the file; an entry taken has a non-blank address, both fields
// terminated within their sizes, no control byte; and the entries taken,
// written in the same format and read again, give the same entries.
void fuzz_adm_import(const char* format, const uint8_t* data, size_t size);
