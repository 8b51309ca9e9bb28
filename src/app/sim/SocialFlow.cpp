/*
 * Plays a fixed script of social actions between two engines, one step at a time, by pressing and
 * reading their UI. Tick looks at the current step every so often, acts through Tap and TypeInto,
 * and moves on through Next once the UI shows what the step waits for. Lookups go from a scene
 * path or a friend id to an object, so a missing window just means trying again later. A step that
 * takes too long ends the flow as failed. Report reads both sides' state at any time, and two
 * steps use it as their own condition.
 */
#include "app/sim/SocialFlow.h"

#include "profile/PlayerData.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "social/ChatManager.h"
#include "social/Friend.h"

namespace kelvane::sim {

namespace {

constexpr int kPointer = 60;  // a finger of its own, apart from the pilots' and the bots'
// Seconds between two looks at the step, so a press has time to take effect before its result is
// judged.
constexpr double kThink = 0.4;
// Seconds one step may last before the flow fails: about 50 looks at 0.4 s each.
constexpr double kStepPatience = 20;
constexpr float kVisibleAlpha = 0.05f;
const char* const kChatLine = "hello friend";
const char* const kFriends = "/UI/FriendsButton";
const char* const kFriendWindow = "/UI/Chat/FriendCanvas/Friend";
const char* const kPrompt = "/UI/Chat/AutoAddFriend";
const char* const kChatWindow = "/UI/Chat/ChatWindow";
const char* const kInvitation = "/UI/Chat/SendInvite";

// The order here is the script: step_ starts at 0, which is OpenFriendsA, and Next only adds one,
// so a new step must stand where it is to be played. Steps ending in A work on a_, those ending in
// B on b_.
enum Step {
    OpenFriendsA,
    TypeIdA,
    PressAddA,
    TakePromptB,
    OpenFriendsB,
    BothOnline,
    OpenChatA,
    TypeChatA,
    PressSendA,
    ChatArrivesB,
    CloseChatA,
    InviteA,
    DeclineB,
    DeclineSeenA,
    LeaveRoomA,
    OpenFriendsAgainA,
    InviteAgainA,
    AcceptB,
    InSameRoom,
};

}  // namespace

SocialFlow::SocialFlow(Engine& inviter, Engine& invited, std::string friendId)
    : a_(inviter), b_(invited), friendId_(std::move(friendId)) {}

// The path must start with a slash. "/UI/Chat/ChatWindow" splits into the root "UI" and the rest
// "Chat/ChatWindow", which the root's transform looks up. The first root of that name decides:
// when the rest is not under it, the answer is null and no later root is tried.
GameObject* SocialFlow::Find(Engine& e, const std::string& path) const {
    const size_t slash = path.find('/', 1);
    const std::string root = path.substr(1, slash - 1);
    for (GameObject* r : e.roots()) {
        if (r->name() != root) continue;
        if (slash == std::string::npos) return r;
        Transform* t = r->transform().Find(path.substr(slash + 1));
        return t ? &t->gameObject() : nullptr;
    }
    return nullptr;
}

bool SocialFlow::Showing(Engine& e, const std::string& path) const {
    GameObject* g = Find(e, path);
    return g && g->activeInHierarchy();
}

// The entry's button for id in the friend list, found by what the list shows.
GameObject* SocialFlow::EntryButton(Engine& e, const std::string& id, const std::string& button) const {
    GameObject* list = Find(e, std::string(kFriendWindow) + "/Viewport/List");
    if (!list) return nullptr;
    for (Transform* child : list->transform().children()) {
        GameObject& entry = child->gameObject();
        // Destroyed entries can still be among the children, so they are passed over and a live
        // entry with the same id can be found.
        if (entry.isDestroyed() || entry.name() != id) continue;
        Transform* b = entry.transform().Find(button);
        return b ? &b->gameObject() : nullptr;
    }
    return nullptr;
}

// An entry reads "<nickname> is Online" (or " 접속중", " is playing game", " 게임중") once the
// friend is there.
bool SocialFlow::EntryOnline(Engine& e, const std::string& id) const {
    GameObject* list = Find(e, std::string(kFriendWindow) + "/Viewport/List");
    if (!list) return false;
    for (Transform* child : list->transform().children()) {
        GameObject& entry = child->gameObject();
        if (entry.isDestroyed() || entry.name() != id) continue;
        Transform* status = entry.transform().Find("Status");
        Text* t = status ? status->gameObject().GetComponent<Text>() : nullptr;
        if (!t) return false;
        // Only the end of the text is compared, so a nickname that contains one of these phrases
        // does not count as online. The size check comes first because the subtraction would wrap
        // around on a shorter text.
        for (const char* word : {" is Online", " 접속중", " is playing game", " 게임중"})
            if (t->text.size() >= std::string(word).size() &&
                t->text.compare(t->text.size() - std::string(word).size(), std::string::npos, word) == 0)
                return true;
    }
    return false;
}

// Presses the target only if a player could: it must be active, interactable, on screen and not
// faded out. False means nothing was pressed or the press was not taken, and the caller tries
// again at a later look.
bool SocialFlow::Tap(Engine& e, const GameObject& target) {
    if (!target.activeInHierarchy()) return false;
    if (auto* s = target.GetComponent<Selectable>(); s && !s->IsInteractable()) return false;
    UiSystem& ui = e.Get<UiSystem>();
    std::optional<Rect> rect = ui.ScreenRectOf(target);
    if (!rect) return false;
    for (const UiElement& el : ui.ScreenElements())
        if (el.object == &target && (el.alpha < kVisibleAlpha || !el.interactable)) return false;
    // The topmost handler at the centre must be the target itself, so a control covered by another
    // window is not pressed through it.
    if (ui.HandlerAt(rect->center()) != &target) return false;
    return ui.PressHudButton(target, kPointer);
}

// Taps the field until it has the focus, then types.
bool SocialFlow::TypeInto(Engine& e, InputField& field, const std::string& text) {
    if (e.Get<UiSystem>().focusedField() != &field) {
        Tap(e, field.gameObject());
        return false;
    }
    e.Get<Input>().FeedText(text);
    return true;
}

// The label describes the step being entered, not the one just finished, so where() tells what a
// failed flow was waiting for. Restarting stepSince_ gives each step its full patience.
void SocialFlow::Next(const char* what) {
    ++step_;
    where_ = what;
    stepSince_ = a_.time().unscaledTime;
}

void SocialFlow::Tick() {
    if (Done() || failed_) return;
    const double now = a_.time().unscaledTime;
    // Both engines are paced by the inviter's unscaled clock, so times from b_ must not be mixed
    // in here.
    if (now < nextThink_) return;
    nextThink_ = now + kThink;
    // Zero means the timer has not started. Without this, a flow first ticked at 100 s would count
    // 100 s of waiting and fail at once.
    if (stepSince_ == 0) stepSince_ = now;
    if (now - stepSince_ > kStepPatience) {
        failed_ = true;
        return;
    }
    auto tap = [&](Engine& e, const std::string& path) {
        GameObject* g = Find(e, path);
        return g && Tap(e, *g);
    };
    auto field = [&](Engine& e, const std::string& path) -> InputField* {
        GameObject* g = Find(e, path);
        return g ? g->GetComponent<InputField>() : nullptr;
    };
    // The inviter's scope covers the whole switch; steps for the invited side open their own
    // inside it, and the braces around those cases end it again.
    Engine::Scope scopeA(a_);
    switch (step_) {
        case OpenFriendsA:
            // The step advances on the window being there, not on the tap having worked, so a tap
            // without effect is simply repeated at the next look.
            if (Showing(a_, kFriendWindow)) Next("type the friend's id");
            else tap(a_, kFriends);
            break;
        case TypeIdA:
            if (InputField* f = field(a_, std::string(kFriendWindow) + "/AddInput")) {
                // The field is read before anything is typed: the full id moves on, an empty field
                // gets the id, and other text fails the flow at once, since typing would add to
                // it.
                if (f->text == friendId_) Next("press add");
                else if (f->text.empty()) TypeInto(a_, *f, friendId_);
                else failed_ = true;  // someone else's text in the field
            }
            break;
        case PressAddA:
            // Here the accepted press itself moves the script on, so the button is not pressed a
            // second time.
            if (tap(a_, std::string(kFriendWindow) + "/Add")) Next("the friend takes the prompt");
            break;
        case TakePromptB: {
            Engine::Scope s(b_);
            if (Showing(b_, kPrompt) && tap(b_, std::string(kPrompt) + "/Add")) Next("the friend opens its list");
            break;
        }
        case OpenFriendsB: {
            Engine::Scope s(b_);
            if (Showing(b_, kFriendWindow)) Next("both online");
            else tap(b_, kFriends);
            break;
        }
        case BothOnline: {
            PlayerData* pa = a_.FindObjectOfType<PlayerData>(true);
            // Both lists must agree before going on. The invited side knows the inviter by the
            // first five characters of its guid: "abcdefgh" is looked up as the entry "abcde".
            if (pa && EntryOnline(a_, friendId_) && EntryOnline(b_, pa->guid.substr(0, 5))) {
                // Kept because Report recognises the inviter's room by this name.
                ownIdA_ = pa->guid.substr(0, 5);
                Next("open the chat");
            }
            break;
        }
        case OpenChatA:
            if (Showing(a_, kChatWindow)) Next("type the chat line");
            else if (GameObject* b = EntryButton(a_, friendId_, "Chat")) Tap(a_, *b);
            break;
        case TypeChatA:
            if (InputField* f = field(a_, std::string(kChatWindow) + "/ChatInput")) {
                if (f->text == kChatLine) Next("send it");
                else if (f->text.empty()) TypeInto(a_, *f, kChatLine);
            }
            break;
        case PressSendA:
            if (tap(a_, std::string(kChatWindow) + "/Send")) Next("the line arrives");
            break;
        case ChatArrivesB:
            // Waits on the invited side's log, where only lines by someone else count.
            if (Report(1).chats > 0) Next("close the chat");
            break;
        case CloseChatA:
            if (!Showing(a_, kChatWindow)) Next("invite");
            else tap(a_, std::string(kChatWindow) + "/Close");
            break;
        case InviteA:
            // The entry's button is looked up afresh at each look, so no pointer is kept to an
            // entry that may have been destroyed meanwhile.
            if (GameObject* b = EntryButton(a_, friendId_, "Invite"); b && Tap(a_, *b)) Next("the friend declines");
            break;
        case DeclineB: {
            Engine::Scope s(b_);
            if (Showing(b_, kInvitation) && tap(b_, std::string(kInvitation) + "/Decline")) Next("the refusal shows");
            break;
        }
        case DeclineSeenA: {
            GameObject* box = Find(a_, "/UI/Chat/Description/Text");
            // The text counts only while the box is active, so words left in a hidden box are not
            // taken for a refusal.
            Text* t = box && box->activeInHierarchy() ? box->GetComponent<Text>() : nullptr;
            if (t && (t->text.find("declined the invitation.") != std::string::npos ||
                      t->text.find("초대를 거절하였습니다.") != std::string::npos)) {
                // Remembered here, since the box may be gone or show something else by the time
                // Report is asked.
                declineSeen_ = true;
                Next("leave the room");
            }
            break;
        }
        case LeaveRoomA:
            // The client's room state decides, not the Cancel tap, so the second invitation starts
            // only after the room has really been left.
            if (!a_.Get<NetworkRuntime>().client().InRoom()) Next("open the friends again");
            else tap(a_, "/UI/WaitPlayer/Cancel");
            break;
        case OpenFriendsAgainA:
            if (Showing(a_, kFriendWindow)) Next("invite again");
            else tap(a_, kFriends);
            break;
        case InviteAgainA:
            if (GameObject* b = EntryButton(a_, friendId_, "Invite"); b && Tap(a_, *b)) Next("the friend accepts");
            break;
        case AcceptB: {
            Engine::Scope s(b_);
            if (Showing(b_, kInvitation) && tap(b_, std::string(kInvitation) + "/Accept")) Next("both in the room");
            break;
        }
        case InSameRoom:
            // Jumps to kDone instead of calling Next: its value lies outside the enum, and Done()
            // compares with it.
            if (Report(1).invitedIntoRoom) {
                step_ = kDone;
                where_ = "done";
            }
            break;
        default: break;
    }
}

// Client 0 is the inviter; any other number reads the invited side. Without a ChatManager the
// friend and chat counts stay 0.
SocialReport SocialFlow::Report(int client) const {
    Engine& e = client == 0 ? a_ : b_;
    SocialReport r;
    if (ChatManager* m = e.Singleton<ChatManager>()) {
        for (Friend* f : m->entries()) r.friends += f->onlineStatus;
        const std::string own = m->data ? m->data->nickName : std::string();
        const std::string log = m->chatText ? m->chatText->text : std::string();
        // Each chat line is found by its 12-character opening, the line break and colour tag, and
        // the sender's name follows directly. With the own name "Ann", "Bob : hi" is counted and
        // "Ann : hi" is not.
        for (size_t at = log.find("\n<#ffffffff>"); at != std::string::npos; at = log.find("\n<#ffffffff>", at + 1))
            if (log.compare(at + 12, own.size() + 3, own + " : ") != 0) ++r.chats;
    }
    // ownIdA_ is empty until both sides have seen each other online, so invitedIntoRoom stays
    // false before that whatever room the client is in.
    net::NetworkClient& net = e.Get<NetworkRuntime>().client();
    // Both are in the inviter's private room, named after its id.
    r.invitedIntoRoom = !ownIdA_.empty() && net.InRoom() && net.RoomName() == ownIdA_ && net.PlayerCount() == 2;
    r.declineSeen = client == 0 && declineSeen_;
    return r;
}

}  // namespace kelvane::sim
