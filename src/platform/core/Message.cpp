/*
 * Converts a message argument to the type a handler takes, trying the wanted type first and giving
 * 0 or an empty string when the argument is empty.
 */
#include "platform/core/Message.h"

#include <cstdlib>

namespace kelvane {

int MessageArg::AsInt() const {
    if (auto* i = std::get_if<int>(&value)) return *i;
    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    if (auto* f = std::get_if<float>(&value)) return int(*f);
    // atoi reads leading digits and gives 0 without any: "12px" is 12.
    if (auto* s = std::get_if<std::string>(&value)) return std::atoi(s->c_str());
    return 0;
}

float MessageArg::AsFloat() const {
    if (auto* f = std::get_if<float>(&value)) return *f;
    if (auto* i = std::get_if<int>(&value)) return float(*i);
    if (auto* s = std::get_if<std::string>(&value)) return float(std::atof(s->c_str()));
    return 0;
}

std::string MessageArg::AsString() const {
    if (auto* s = std::get_if<std::string>(&value)) return *s;
    if (auto* i = std::get_if<int>(&value)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(&value)) return std::to_string(*f);
    return {};
}

}  // namespace kelvane
