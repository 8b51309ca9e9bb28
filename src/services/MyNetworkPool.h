#pragma once
// The game's template source for network objects. On its first frame it installs itself in the
// engine's NetworkRuntime: from then on every network object that any room member creates is
// built on this client from the template list, by exact (case-sensitive) template name, and
// handed over inactive (the runtime activates it once its identity is attached). When the
// network removes an object, its copy is destroyed outright; network objects are not recycled.
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class MyNetworkPool : public NetworkBehaviour {
public:
    // Scene data: the templates network objects may be built from, in lookup order.
    std::vector<std::string> templates;

    // The first template of the list named exactly templateName, copied inactive at the given
    // place; null when the list has no such name (or the template cannot be built).
    GameObject* Instantiate(const std::string& templateName, Vector3 position, Vector3 rotation);
    void Destroy(GameObject* go);

    // The pool installed in the current engine's runtime, or null.
    static MyNetworkPool* installed();

    void Start() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<MyNetworkPool>& t);
};

}  // namespace kelvane
