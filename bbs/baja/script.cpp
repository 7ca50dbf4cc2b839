// The compiler stand-in's script reader.  It accepts exactly what the door
// writes, with CR LF line ends:
//
//   Quit:              print "<literal>"
//   plain / gateway:   setstr "<literal>"
//                      ungetstr
//                      MAIL_SEND_NETMAIL   (or MAIL_SEND_NETFILE)
//
// Literals: double quotes, escapes \\ \" \r \n \t \b \a \f \v \? \', \x
// with one or two hexadecimal digits, and \ with one to three decimal
// digits (so \1 is byte 1, Ctrl-A).  Raw control bytes, an unknown escape,
// a missing closing quote or anything after the literal are errors.
#include "bbs/baja/script.h"

#include <cstdio>
#include <vector>

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hex_value(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Simple escapes: the letter after the backslash and the byte it stands for.
const struct {
    char letter;
    char byte;
} simple_escapes[] = {
    {'\\', '\\'}, {'"', '"'},  {'r', '\r'}, {'n', '\n'}, {'t', '\t'}, {'b', '\b'},
    {'a', '\a'},  {'f', '\f'}, {'v', '\v'}, {'?', '?'},  {'\'', '\''},
};

std::string describe(unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, (c >= 0x21 && c < 0x7f) ? "'%c'" : "0x%02x", c);
    return buf;
}

// One escape starting after the backslash at line[i]; advances i past it.
bool decode_escape(const std::string& line, size_t& i, std::string& out, std::string& error) {
    if (i >= line.size()) {
        error = "backslash at the end of the line";
        return false;
    }
    char c = line[i];
    for (const auto& e : simple_escapes)
        if (e.letter == c) {
            out.push_back(e.byte);
            i++;
            return true;
        }
    int value = 0, digits = 0;
    if (c == 'x') {
        i++;
        while (digits < 2 && i < line.size() && is_hex(line[i])) value = value * 16 + hex_value(line[i++]), digits++;
        if (!digits) {
            error = "\\x without hexadecimal digits";
            return false;
        }
    } else if (is_digit(c)) {
        while (digits < 3 && i < line.size() && is_digit(line[i])) value = value * 10 + (line[i++] - '0'), digits++;
        if (value > 255) {
            error = "decimal escape above 255";
            return false;
        }
    } else {
        error = "unknown escape \\" + std::string(1, c);
        return false;
    }
    if (value == 0) {
        error = "NUL byte in a string";
        return false;
    }
    out.push_back(static_cast<char>(value));
    return true;
}

// Splits at CR LF; every line, the last one too, must end so.
bool split_lines(const std::string& src, std::vector<std::string>& lines, std::string& error) {
    std::string cur;
    for (size_t i = 0; i < src.size(); i++) {
        char c = src[i];
        if (c == '\r' && i + 1 < src.size() && src[i + 1] == '\n') {
            lines.push_back(cur);
            cur.clear();
            i++;
        } else if (c == '\r' || c == '\n') {
            error = "line " + std::to_string(lines.size() + 1) + ": line end is not CR LF";
            return false;
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) {
        error = "line " + std::to_string(lines.size() + 1) + ": no line end";
        return false;
    }
    return true;
}

// "<keyword> <literal>" into text.
bool keyword_literal(const std::string& line, const char* keyword, std::string& text, std::string& error) {
    std::string k = std::string(keyword) + " ";
    if (line.compare(0, k.size(), k) != 0) {
        error = std::string("expected ") + keyword + " and a string";
        return false;
    }
    return decode_literal(line, k.size(), text, error);
}

bool fail_at(int line, const std::string& why, std::string& error) {
    error = "line " + std::to_string(line) + ": " + why;
    return false;
}

}  // namespace

bool decode_literal(const std::string& line, size_t pos, std::string& out, std::string& error) {
    out.clear();
    if (pos >= line.size() || line[pos] != '"') {
        error = "a string must begin with a double quote";
        return false;
    }
    size_t i = pos + 1;
    for (;;) {
        if (i >= line.size()) {
            error = "string without its closing quote";
            return false;
        }
        unsigned char c = static_cast<unsigned char>(line[i++]);
        if (c == '"') break;
        if (c == '\\') {
            if (!decode_escape(line, i, out, error)) return false;
        } else if (c < 0x20 || c == 0x7f) {
            error = "control byte " + describe(c) + " in a string";
            return false;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    if (i != line.size()) {
        error = "text after the string: " + describe(static_cast<unsigned char>(line[i]));
        return false;
    }
    return true;
}

bool compile_script(const std::string& source, CompiledScript& out, std::string& error) {
    std::vector<std::string> lines;
    if (!split_lines(source, lines, error)) return false;
    std::string why;
    if (lines.size() == 1) {
        if (!keyword_literal(lines[0], "print", out.text, why)) return fail_at(1, why, error);
        out.command = "print";
        return true;
    }
    if (lines.size() != 3) return fail_at(1, "not a script this compiler accepts (1 or 3 lines)", error);
    if (!keyword_literal(lines[0], "setstr", out.text, why)) return fail_at(1, why, error);
    if (lines[1] != "ungetstr " && lines[1] != "ungetstr") return fail_at(2, "expected ungetstr", error);
    if (lines[2] != "MAIL_SEND_NETMAIL" && lines[2] != "MAIL_SEND_NETFILE")
        return fail_at(3, "expected MAIL_SEND_NETMAIL or MAIL_SEND_NETFILE", error);
    out.command = lines[2];
    return true;
}
