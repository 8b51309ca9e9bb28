#include "services/MyNetworkPool.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkRuntime.h"

namespace kelvane {

void MyNetworkPool::Reflect(TypeBuilder<MyNetworkPool>& t) { t.Field("templates", &MyNetworkPool::templates); }

MyNetworkPool* MyNetworkPool::installed() { return CurrentSingleton<MyNetworkPool>(); }

GameObject* MyNetworkPool::Instantiate(const std::string& templateName, Vector3 position, Vector3 rotation) {
    for (const std::string& name : templates)
        if (name == templateName) return engine().Instantiate(name, position, rotation, false);
    return nullptr;
}

void MyNetworkPool::Destroy(GameObject* go) {
    if (go) engine().Destroy(go);
}

void MyNetworkPool::Start() {
    Engine& e = engine();
    ObjectId self = id();
    // The hooks hold this component's id: once it is gone they build nothing.
    auto source = [&e, self](const std::string& name, Vector3 pos, Vector3 rot) -> GameObject* {
        auto* pool = e.FindComponent<MyNetworkPool>(self);
        return pool ? pool->Instantiate(name, pos, rot) : nullptr;
    };
    auto sink = [&e](GameObject* go) {
        if (go) e.Destroy(go);
    };
    e.Get<NetworkRuntime>().SetTemplateSource(source, sink);
    e.SetSingleton<MyNetworkPool>(this);
}

// The installed source stays: with its pool gone it builds nothing, so the template list keeps
// deciding which names the room may create here.
void MyNetworkPool::OnDestroy() { engine().ClearSingleton<MyNetworkPool>(this); }

}  // namespace kelvane
