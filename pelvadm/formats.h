// The exchange formats of export and import, and how the book's two fields
// map onto each (the guide's table says the same):
//
//   format  address            note                 display name
//   vcard   EMAIL              NOTE                 FN
//   csv     column 2 (email)   column 4 (notes)     column 1 (name)
//   ldif    mail               description          cn (and the dn)
//   mutt    the <address>      the name             the name
//   abook   email=             notes=               name=
//
// Every address goes into the mail-address field as written, whatever its
// kind: an Internet address, a Fidonet address ("Jo Ann@1:2/3"), a QWK
// address ("SYSOP@OTHERBBS") or a user on this BBS ("Jo Ann"); programs
// that read these files keep the field as text.  The display name is the
// part of the address before its '@' (the person's name in a Fidonet or
// QWK address), the whole address when it has none.  mutt has no note
// field: its name is the note, and an entry whose note is "None" gets no
// name.  Reading, the note comes
// from the note field, else from the display name, else it is "None"; an
// entry with several addresses gives one book entry per address.
//
// All files are UTF-8; the book's code page 437 is converted both ways.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct AdmCard {
    std::string address;   // UTF-8
    std::string note;      // UTF-8; "" when the file had none
    long where = 0;        // line (or record) of the file it came from
    // The file's own names of the two fields, for messages ("EMAIL",
    // "E-mail Address"); the note's is the name field's when the note is
    // the entry's name (note_is_name).
    std::string address_field = "address", note_field = "note";
    bool note_is_name = false;
};

// What a reader finds, as it finds it: a card, or a record it leaves out
// (its line and why), so that no entry is dropped in silence.
struct AdmReadOut {
    std::function<void(AdmCard&)> card;
    std::function<void(long where, const std::string& why)> left_out;
};

struct AdmFormat {
    const char* name;
    const char* what;
    std::string (*write)(const std::vector<AdmCard>& cards);
    // false, with why set, when the data is not in this format at all.
    bool (*read)(const std::string& data, AdmReadOut& out, std::string& why);
};

// nullptr when there is no format of that name.
const AdmFormat* adm_format(const char* name);
const std::vector<AdmFormat>& adm_formats();

// The display name of an entry (see above).
std::string adm_display_name(const AdmCard& card);
// The door's blank note.
bool adm_is_blank_note(const std::string& note);

// Only A-Z lowered: the names of fields and properties are ASCII.
std::string adm_lower(std::string s);
bool adm_same_ascii(std::string_view a, std::string_view b);   // letter case ignored
std::string adm_trim(std::string_view s);                      // blanks and tabs at both ends

// Calls each(number, line) for every line of a text file, LF or CR LF
// ending each, without copying the data.
void adm_each_line(const std::string& data, const std::function<void(long, std::string_view)>& each);

// The note of a card from its name when the file gives no note: the card
// remembers that it was the name, and which field.
void adm_note_from_name(AdmCard& card, const std::string& name, const std::string& field);

std::string adm_write_vcard(const std::vector<AdmCard>& cards);
bool adm_read_vcard(const std::string& data, AdmReadOut& out, std::string& why);
std::string adm_write_csv(const std::vector<AdmCard>& cards);
bool adm_read_csv(const std::string& data, AdmReadOut& out, std::string& why);
std::string adm_write_ldif(const std::vector<AdmCard>& cards);
bool adm_read_ldif(const std::string& data, AdmReadOut& out, std::string& why);
std::string adm_write_mutt(const std::vector<AdmCard>& cards);
bool adm_read_mutt(const std::string& data, AdmReadOut& out, std::string& why);
std::string adm_write_abook(const std::vector<AdmCard>& cards);
bool adm_read_abook(const std::string& data, AdmReadOut& out, std::string& why);

// v with a backslash before each byte of `specials`: the escaping that
// vCard values and mutt's configuration lines share.
std::string adm_backslashed(const std::string& v, const char* specials);
