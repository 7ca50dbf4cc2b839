// pelvadm export N: a book in one of the exchange formats, on standard
// output or written whole into a file.
#include "host/host.h"
#include "pelvadm/adm.h"
#include "pelvadm/charset.h"
#include "pelvadm/formats.h"

int adm_export(const AdmArgs& args) {
    const AdmFormat* f = adm_chosen_format(args);
    if (!f) return ADM_USAGE;
    // The output file is named from where the sysop stands, before the
    // door directory is entered.
    char out_path[1024] = {0};
    const bool to_file = args.output && !adm_is_stdout(args.output);
    if (to_file) {
        if (int code = adm_output_path(args.output, out_path, sizeof out_path)) return code;
    }
    AdmBook b;
    if (int code = adm_user_book(args, b)) return code;
    std::vector<AdmCard> cards;
    for (const AdmEntry& e : b.entries) cards.push_back({cp437_to_utf8(e.address), cp437_to_utf8(e.note), 0});
    std::string data = f->write(cards);
    if (!to_file) {
        adm_write_stdout(data);
        return ADM_OK;
    }
    HostTextOut out;
    if (!out.open(out_path)) {
        adm_error("%s: cannot be written", args.output);
        return ADM_FILE;
    }
    out.put_raw(data.data(), data.size());
    if (!out.commit()) {
        adm_error("%s: cannot be written", args.output);
        return ADM_FILE;
    }
    adm_say("%s: %lu entries written to %s (%s)", b.file.c_str(), static_cast<unsigned long>(cards.size()), args.output, f->what);
    return ADM_OK;
}
