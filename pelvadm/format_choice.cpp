// The exchange format a command line asks for (--format, vcard when not
// given).
#include "pelvadm/adm.h"
#include "pelvadm/formats.h"

const AdmFormat* adm_chosen_format(const AdmArgs& args) {
    const char* name = args.format ? args.format : "vcard";
    const AdmFormat* f = adm_format(name);
    if (!f) adm_error("%s: no such format (vcard, csv, ldif, mutt, abook)", name);
    return f;
}
