#pragma once
// Two computer players meet through the lobby's social windows, the way two people would: the
// first opens the friend window and types the second's id, the second takes the add-back
// prompt, both wait until the other shows online, the first writes a chat line from the
// friend's entry, invites, is declined, leaves its room, invites again, and the second accepts.
// Everything goes through taps on visible, interactable controls and text typed into focused
// fields; the flow reads only what the windows show.
//
// Ticked once per frame by the simulator (instead of the lobby pilots) until Done().
#include <string>

namespace kelvane {
class Engine;
class GameObject;
class InputField;
}  // namespace kelvane

namespace kelvane::sim {

struct SocialReport {
    int friends = 0;  // friend entries showing online
    int chats = 0;    // chat lines from others in the chat log
    bool invitedIntoRoom = false;
    bool declineSeen = false;  // the refusal text showed in the message box
};

class SocialFlow {
public:
    // The inviter and the invited; friendId is the id the invited one gives the inviter.
    SocialFlow(Engine& inviter, Engine& invited, std::string friendId);

    void Tick();
    bool Done() const { return step_ == kDone; }
    bool Failed() const { return failed_; }
    const std::string& where() const { return where_; }
    SocialReport Report(int client) const;

private:
    static constexpr int kDone = 100;
    bool Tap(Engine& e, const GameObject& target);
    bool TypeInto(Engine& e, InputField& field, const std::string& text);
    GameObject* Find(Engine& e, const std::string& path) const;
    GameObject* EntryButton(Engine& e, const std::string& id, const std::string& button) const;
    bool Showing(Engine& e, const std::string& path) const;
    bool EntryOnline(Engine& e, const std::string& id) const;
    void Next(const char* what);

    Engine& a_;
    Engine& b_;
    std::string friendId_;
    std::string ownIdA_;
    int step_ = 0;
    double nextThink_ = 0;
    double stepSince_ = 0;
    bool failed_ = false;
    std::string where_ = "start";
    bool declineSeen_ = false;
};

}  // namespace kelvane::sim
