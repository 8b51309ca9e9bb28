#pragma once
// Text frames of the typing and counting tweens, as pure functions of their progress. They write
// into a caller's buffer so a running tween reuses one string instead of allocating every frame.
//
// Characters are UTF-8 code points. With rich text, markup tags ("<color=#f00>", "</b>") take
// no room: they are copied with the characters around them and never counted or scrambled.
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvane {

// Characters drawn for the places of a text that are not revealed yet.
enum class ScrambleMode : unsigned char { None, Numerals, Uppercase, Lowercase, All };

// Visible characters of s.
size_t VisibleLength(std::string_view s, bool richText);

// `shown` characters of `to`, then: without scrambling, the rest of `from` after its first
// `shown` characters (the new text types over the old one); with scrambling, one random
// character per place of `to` still hidden. shown >= VisibleLength(to) gives `to` exactly.
// `seed` picks the random characters (same seed, same frame).
void TypedText(std::string& out, std::string_view from, std::string_view to, size_t shown, bool richText,
               ScrambleMode scramble, uint64_t seed);

// Decimal text of `value`; with scrambling, the places that do not yet agree with the decimal
// text of `target` (everything after their common prefix, or every place while the lengths
// differ) show random digits. value == target gives the exact decimal text of target.
void CountText(std::string& out, long long value, long long target, bool scramble, uint64_t seed);

// A well-mixed 64-bit hash (used for the random characters and the shake path).
uint64_t MixBits(uint64_t x);

}  // namespace kelvane
