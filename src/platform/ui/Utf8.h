#pragma once
// Small UTF-8 helpers for text fields: lengths and limits count characters (code points), not
// bytes, so a Korean name and a Latin one of the same length fit the same field.
#include <cstddef>
#include <string>
#include <string_view>

namespace kelvane::utf8 {

// Characters in s; a malformed byte counts as one character.
size_t Length(std::string_view s);
// The first maxChars characters of s.
std::string Truncate(std::string_view s, size_t maxChars);
// Removes the last character.
void PopBack(std::string& s);
// Well-formed UTF-8 without control characters (tabs and newlines become spaces unless
// keepNewlines); malformed bytes are dropped.
std::string Sanitize(std::string_view s, bool keepNewlines = false);

}  // namespace kelvane::utf8
