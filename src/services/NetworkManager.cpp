/*
 * Only registers the start positions as a field for scene data.
 */
#include "services/NetworkManager.h"

#include "platform/core/Reflect.h"

namespace kelvane {

void NetworkManager::Reflect(TypeBuilder<NetworkManager>& t) {
    t.Field("startPosition", &NetworkManager::startPosition);
}

}  // namespace kelvane
