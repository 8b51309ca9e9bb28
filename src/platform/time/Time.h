#pragma once
// Engine clock. "Real time" is unscaled engine time: in headless runs it is simulated, so
// matches run faster than the wall clock and stay deterministic.

namespace kelvane {

struct Time {
    static constexpr float kFixedDeltaTime = 0.02f;

    float deltaTime = 0;          // scaled frame time (the fixed step while inside a fixed step)
    float unscaledDeltaTime = 0;  // frame time before scaling
    float fixedDeltaTime = kFixedDeltaTime;
    double time = 0;          // scaled seconds since the engine started
    double unscaledTime = 0;  // real seconds since the engine started
    double fixedTime = 0;     // scaled time of the last fixed step
    float timeScale = 1;
    long long frameCount = 0;
    long long fixedStepCount = 0;
    bool inFixedStep = false;

    double realtimeSinceStartup() const { return unscaledTime; }
};

}  // namespace kelvane
