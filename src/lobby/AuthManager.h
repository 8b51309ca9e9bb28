#pragma once
// A small stand-alone sign-in window. The typed name is kept in memory only: nothing of it
// reaches the save store.
#include <string>

#include "platform/core/Behaviour.h"

namespace kelvane {

class Button;
class GameObject;
class InputField;
class Text;
template <class T>
class TypeBuilder;

class AuthManager : public Behaviour {
public:
    InputField* email = nullptr;
    InputField* pw = nullptr;
    InputField* nickName = nullptr;
    Button* signInButton = nullptr;
    Button* createIdButton = nullptr;
    GameObject* signInWindow = nullptr;
    Text* connectText = nullptr;
    // The text shown inside the nickName input: its child "nickname", found on the first frame.
    Text* nickNameText = nullptr;
    std::string savedNickName;  // memory only
    bool IsSignInOnProgress = false;

    static constexpr const char* kPlaceholder = "NickName";

    static void Reflect(TypeBuilder<AuthManager>& t);

    void Start() override;
    // Keeps the typed name and locks the sign-in button; an empty name or the placeholder does
    // nothing.
    void SignIn();
    void DisableSignInWindow();
};

}  // namespace kelvane
