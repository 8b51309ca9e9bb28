#pragma once
// A marker on the lobby scene's character area; it has no behaviour of its own.
#include "platform/core/Behaviour.h"

namespace kelvane {

class SelectCharacter : public Behaviour {};

}  // namespace kelvane
