// Compound texts: "first|second", with a backslash taking the next character literally.
#include <string>

#include "pm/pm.h"

namespace {

void empty_output(LPWSTR out, DWORD chars)
{
    if (out != nullptr && chars > 0) {
        out[0] = 0;
    }
}

bool put_part(const std::u16string& part, LPWSTR out, DWORD chars)
{
    if (out == nullptr) {
        return chars == 0;
    }
    if (part.size() + 1 > chars) {
        return false;
    }
    part.copy(out, part.size());
    out[part.size()] = 0;
    return true;
}

}  // namespace

BOOL extract_compound_str_ex(LPCWSTR compound, LPWSTR first, DWORD first_chars, LPWSTR second, DWORD second_chars)
{
    empty_output(first, first_chars);
    empty_output(second, second_chars);
    if (compound == nullptr) {
        return FALSE;
    }
    std::u16string parts[2];
    int current = 0;
    for (const char16_t* p = compound; *p != 0; ++p) {
        if (*p == u'\\') {
            if (p[1] == 0) {
                return FALSE;  // a lone backslash at the end escapes nothing
            }
            parts[current].push_back(*++p);
        } else if (*p == u'|') {
            if (current == 1) {
                return FALSE;  // a second bare bar: more than two parts
            }
            current = 1;
        } else {
            parts[current].push_back(*p);
        }
    }
    if (current != 1) {
        return FALSE;  // no bare bar: a plain text, not a compound one
    }
    if (!put_part(parts[0], first, first_chars) || !put_part(parts[1], second, second_chars)) {
        empty_output(first, first_chars);
        empty_output(second, second_chars);
        return FALSE;
    }
    return TRUE;
}
