// The tools' --json forms: one JSON object on standard output, built as text.
#pragma once
#include <stdio.h>
#include <string>

// A JSON string: quoted, with quotes, backslashes and control bytes escaped.
inline std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

inline const char* JsonBool(bool b) { return b ? "true" : "false"; }
