#pragma once
// Swaps a button's label between its normal and its pressed look: OnClickDownBtn (bound to the
// press) shows the pressed label, OnClickUpBtn (bound to the release) the normal one.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class FontPressed : public Behaviour {
public:
    GameObject* NormalBtnText = nullptr;
    GameObject* PressedBtnText = nullptr;

    void OnClickDownBtn();
    void OnClickUpBtn();

    static void Reflect(TypeBuilder<FontPressed>& t);
};

}  // namespace kelvane
