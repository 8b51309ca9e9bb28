#pragma once
// Nicknames as keys of the ranking document. The database refuses keys holding . $ # [ ] / or
// control characters, so a nickname is written with each of those bytes (and '%', to keep the
// encoding reversible) as "%XX", and shown decoded. A key that holds no escape reads as itself,
// so entries written before the encoding still show their names.
#include <string>
#include <string_view>

namespace kelvane {

std::string EncodeRankingKey(std::string_view nickName);
// Turns every "%XX" (two hexadecimal digits) back into its byte; anything else stays as it is.
std::string DecodeRankingKey(std::string_view key);

}  // namespace kelvane
