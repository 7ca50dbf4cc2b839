// The compiler stand-in's reader of the scripts the door writes: the three
// script forms and the string literals inside them.
#pragma once

#include <string>

struct CompiledScript {
    std::string command;   // "print", "MAIL_SEND_NETMAIL" or "MAIL_SEND_NETFILE"
    std::string text;      // decoded string: the printed text or the typed-ahead text
};

// Decodes one string literal that must fill `line` from `pos` to its end.
// false with a message in `error` when it is not a well-formed literal.
bool decode_literal(const std::string& line, size_t pos, std::string& out, std::string& error);

// Compiles a whole script (its bytes as read).  false with "line N: ..." in
// `error` when it is not exactly one of the accepted forms.
bool compile_script(const std::string& source, CompiledScript& out, std::string& error);
