#pragma once
// One entry of the friend list: the friend's id, the nickname it last reported and whether it
// can be invited or chatted with now (online or playing). Its two buttons act only then.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Image;
class Text;

class Friend : public Behaviour {
public:
    Text* statusText = nullptr;
    Image* image = nullptr;
    Color offline{0.55f, 0.57f, 0.62f, 1};
    std::string guid;
    std::string nickName;
    bool onlineStatus = false;

    void SetInitText();
    void SetInit(const std::string& nick, int isOnline);
    void SetOnline();
    void PlayingGame();
    void SetOffline();
    void SendInvite();
    void ChatInit();

    static void Reflect(TypeBuilder<Friend>& t);

private:
    bool korean() const;
    void SetTextAlpha(float alpha);
};

}  // namespace kelvane
