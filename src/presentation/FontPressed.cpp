/*
 * Press and release handlers set both labels outright instead of toggling them, so a repeated
 * press or release changes nothing. Each label is checked on its own, and a button with only one
 * of them still works.
 */
#include "presentation/FontPressed.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"

namespace kelvane {

void FontPressed::Reflect(TypeBuilder<FontPressed>& t) {
    t.Field("NormalBtnText", &FontPressed::NormalBtnText)
        .Field("PressedBtnText", &FontPressed::PressedBtnText)
        .Message("OnClickDownBtn", &FontPressed::OnClickDownBtn)
        .Message("OnClickUpBtn", &FontPressed::OnClickUpBtn);
}

void FontPressed::OnClickDownBtn() {
    if (NormalBtnText) NormalBtnText->SetActive(false);
    if (PressedBtnText) PressedBtnText->SetActive(true);
}

void FontPressed::OnClickUpBtn() {
    if (NormalBtnText) NormalBtnText->SetActive(true);
    if (PressedBtnText) PressedBtnText->SetActive(false);
}

}  // namespace kelvane
