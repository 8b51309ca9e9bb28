#pragma once
// A service of one engine (physics, tweens, input, audio, networking …). The engine calls the
// phase hooks in frame order; modules are created on first use by Engine::Get<T>() and live as
// long as the engine.

namespace kelvane {

class Engine;
class GameObject;

class EngineModule {
public:
    virtual ~EngineModule() = default;
    // Frame order: FrameBegin (input) -> NetworkReceive -> for each fixed step: [FixedUpdate of
    // behaviours, fixed-step routines, FixedStep] -> Update, routines, LateFrame (tweens),
    // LateUpdate -> deferred destroys -> NetworkSend -> Render (app only).
    virtual void FrameBegin() {}
    virtual void NetworkReceive() {}
    virtual void FixedStep() {}
    virtual void LateFrame() {}
    virtual void NetworkSend() {}
    // Called for every object just before it is freed (its components are still attached).
    virtual void ObjectDestroyed(GameObject&) {}
    // The application is quitting (Engine::Quit, or the engine's destruction): the world is
    // still whole, so a service can tell its peers goodbye.
    virtual void ApplicationQuit() {}
};

}  // namespace kelvane
