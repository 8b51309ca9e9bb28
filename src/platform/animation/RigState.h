#pragma once
// The integer state list shared by the two rigs (the "State" parameter of their controllers).

namespace kelvane {

enum class RigState { Idle = 0, Ready = 1, Walk = 2, Run = 3, Death = 9 };

}  // namespace kelvane
