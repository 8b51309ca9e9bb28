#pragma once
// Marks the characters' overhead canvas. It has no behaviour.
#include "platform/core/Behaviour.h"

namespace kelvane {

class HPCanvas : public Behaviour {};

}  // namespace kelvane
