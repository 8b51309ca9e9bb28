/*
 * Hands its own object to the engine's keep-alive call on Awake.
 */
#include "services/DDOL.h"

#include "platform/core/Engine.h"

namespace kelvane {

void DDOL::Awake() { engine().DontDestroyOnLoad(&gameObject()); }

}  // namespace kelvane
