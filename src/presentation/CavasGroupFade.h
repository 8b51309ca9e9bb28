#pragma once
// Fades a screen out once: 1 s after its first frame, the canvas group's alpha goes from 1 to 0
// over fadeTime seconds.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class CanvasGroup;

class CavasGroupFade : public Behaviour {
public:
    static constexpr float kDelaySeconds = 1;

    CanvasGroup* group = nullptr;  // found on the first frame
    float fadeTime = 0;

    void Start() override;

    static void Reflect(TypeBuilder<CavasGroupFade>& t);
};

}  // namespace kelvane
