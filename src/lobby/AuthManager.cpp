/*
 * Handles a small sign-in window that takes a nickname and keeps it in savedNickName. Start finds
 * the label that displays the nickname and fills it from that field, and SignIn later reads the
 * same label back.
 */
#include "lobby/AuthManager.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace kelvane {

void AuthManager::Reflect(TypeBuilder<AuthManager>& t) {
    t.Field("email", &AuthManager::email)
        .Field("pw", &AuthManager::pw)
        .Field("nickName", &AuthManager::nickName)
        .Field("signInButton", &AuthManager::signInButton)
        .Field("createIdButton", &AuthManager::createIdButton)
        .Field("signInWindow", &AuthManager::signInWindow)
        .Field("connectText", &AuthManager::connectText)
        .Message("SignIn", &AuthManager::SignIn)
        .Message("DisableSignInWindow", &AuthManager::DisableSignInWindow);
}

void AuthManager::Start() {
    if (!nickName) return;
    // If the child or its Text is missing, nickNameText stays as it was and SignIn can fall back
    // to the input's own text.
    if (Transform* child = nickName->transform().Find("nickname"))
        nickNameText = child->gameObject().GetComponent<Text>();
    if (nickNameText) nickNameText->text = savedNickName;
}

void AuthManager::SignIn() {
    // The text the player typed, as the input shows it.
    std::string typed;
    if (nickNameText) typed = nickNameText->text;
    else if (nickName) typed = nickName->text;
    // The comparison is exact and case-sensitive, so "NickName" is refused while "nickname" is
    // accepted. Refused input returns before the button is locked, so the player can try again.
    if (typed.empty() || typed == kPlaceholder) return;
    IsSignInOnProgress = true;
    if (signInButton) signInButton->interactable = false;
    savedNickName = typed;
}

void AuthManager::DisableSignInWindow() {
    if (signInWindow) signInWindow->SetActive(false);
}

}  // namespace kelvane
