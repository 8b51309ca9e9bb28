/*
 * Holds one key name per action and translates pressed keys into the fixed names the game reads.
 * The constructor fills in the defaults; after that Bind applies the refusals and the swap that
 * keep the keys distinct. Decode replays saved entries through Bind, so loaded data obeys the same
 * rules as a key press. ActionForKey and GameKey look up a pressed key, while Encode, ControlsLine
 * and Describe turn the bindings or a Bind result into text. Key lookups go through Same and so
 * ignore case.
 */
#include "profile/KeyBindings.h"

#include <cctype>

namespace kelvane {

namespace {
constexpr const char* kArrows[] = {"Up", "Down", "Left", "Right"};
// The window's own shortcuts (full screen, the frame-time overlay).
constexpr const char* kWindowKeys[] = {"F11", "F3"};
}  // namespace

KeyBindings::KeyBindings() {
    // Indexing by size_t(a) relies on the enum values running from 0 in step with the array size.
    for (Action a : kActions) keys_[size_t(a)] = GameKeyOf(a);
}

const char* KeyBindings::GameKeyOf(Action a) {
    switch (a) {
        case Action::MoveUp: return "W";
        case Action::MoveLeft: return "A";
        case Action::MoveDown: return "S";
        case Action::MoveRight: return "D";
        case Action::Attack: return "J";
        case Action::Dash: return "K";
        case Action::Skill: return "L";
        case Action::Back: return "Escape";
    }
    return "";
}

const char* KeyBindings::Id(Action a) {
    switch (a) {
        case Action::MoveUp: return "MoveUp";
        case Action::MoveLeft: return "MoveLeft";
        case Action::MoveDown: return "MoveDown";
        case Action::MoveRight: return "MoveRight";
        case Action::Attack: return "Attack";
        case Action::Dash: return "Dash";
        case Action::Skill: return "Skill";
        case Action::Back: return "Back";
    }
    return "";
}

std::string KeyBindings::ActionName(Action a, bool korean) {
    switch (a) {
        case Action::MoveUp: return korean ? "위로" : "Move up";
        case Action::MoveLeft: return korean ? "왼쪽" : "Move left";
        case Action::MoveDown: return korean ? "아래로" : "Move down";
        case Action::MoveRight: return korean ? "오른쪽" : "Move right";
        case Action::Attack: return korean ? "공격" : "Attack";
        case Action::Dash: return korean ? "대시" : "Dash";
        case Action::Skill: return korean ? "스킬" : "Skill";
        case Action::Back: return korean ? "뒤로" : "Back";
    }
    return "";
}

bool KeyBindings::Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The cast to unsigned char is required: tolower has undefined behaviour for negative char
    // values, which bytes of non-ASCII key names can be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<KeyBindings::Action> KeyBindings::ActionForKey(std::string_view key) const {
    for (Action a : kActions)
        if (Same(keys_[size_t(a)], key)) return a;
    // Reached when Back has a second key: Escape is then stored nowhere but still means Back.
    if (Same(key, "Escape")) return Action::Back;
    return std::nullopt;
}

// All refusals return before keys_ is written, so a refused key leaves the bindings as they were.
KeyBindings::Result KeyBindings::Bind(Action a, std::string_view key) {
    Result r;
    r.action = a;
    r.key = std::string(key);
    auto refuse = [&](Result::Reason why) {
        r.status = Result::Status::Refused;
        r.reason = why;
        return r;
    };
    if (key.empty()) return refuse(Result::Reason::EmptyKey);
    for (const char* k : kWindowKeys)
        if (Same(key, k)) return refuse(Result::Reason::WindowKey);
    // Arrows are refused even for the movement actions, since GameKey passes them through whatever
    // is bound.
    for (const char* k : kArrows)
        if (Same(key, k)) return refuse(Result::Reason::ArrowsMove);
    if (Same(key, "Escape") && a != Action::Back) return refuse(Result::Reason::EscapeGoesBack);

    std::string& mine = keys_[size_t(a)];
    // Rebinding an action to its own key reports Bound and keeps the stored spelling.
    if (Same(mine, key)) return r;
    for (Action other : kActions) {
        if (other == a || !Same(keys_[size_t(other)], key)) continue;
        // Only Back can hold Escape, so this stops Back from trading it away: with Back on Escape,
        // asking for Attack's J is refused and names Attack. A free key is accepted, because
        // Escape keeps working without being stored.
        if (Same(mine, "Escape")) {
            r.other = other;
            return refuse(Result::Reason::WouldLoseEscape);
        }
        // The other action must receive the old key before mine is overwritten below. From the
        // defaults, binding Attack to W gives MoveUp J and then Attack W.
        keys_[size_t(other)] = mine;
        r.status = Result::Status::Swapped;
        r.other = other;
        r.otherKey = mine;
    }
    mine = r.key;
    return r;
}

bool KeyBindings::IsDefault() const { return *this == KeyBindings(); }

// The order of the lookups matters. Escape and the arrows come first so that no binding can
// redirect them, and bound keys come before the blocking of unused game keys. With Attack on W and
// MoveUp on J, "J" yields "W"; with Attack on Space and J unused, "Space" yields "J" and "J"
// yields nothing.
std::string KeyBindings::GameKey(std::string_view key) const {
    if (Same(key, "Escape")) return "Escape";
    for (const char* k : kArrows)
        if (Same(key, k)) return k;
    for (Action a : kActions)
        if (Same(keys_[size_t(a)], key)) return GameKeyOf(a);
    // A game key whose action now sits on another key does nothing.
    for (Action a : kActions)
        if (Same(GameKeyOf(a), key)) return {};
    // Keys with no role here, such as F11 under the defaults, pass through unchanged.
    return std::string(key);
}

std::vector<std::string> KeyBindings::Encode() const {
    std::vector<std::string> out;
    for (Action a : kActions) out.push_back(std::string(Id(a)) + "=" + keys_[size_t(a)]);
    return out;
}

KeyBindings KeyBindings::Decode(const std::vector<std::string>& entries) {
    KeyBindings k;
    for (const std::string& e : entries) {
        // Splitting at the first '=' lets the key itself be '=': "Attack==" binds Attack to "=".
        const size_t eq = e.find('=');
        if (eq == std::string::npos) continue;
        const std::string id = e.substr(0, eq);
        // The result of Bind is ignored, so a refused entry such as "Attack=" leaves that action's
        // key alone. An accepted entry may swap: "Attack=W" alone also moves MoveUp to J. Ids,
        // unlike keys, must match in case.
        for (Action a : kActions)
            if (id == Id(a)) k.Bind(a, std::string_view(e).substr(eq + 1));
    }
    return k;
}

std::string KeyBindings::Shown(std::string_view key) {
    if (Same(key, "Escape")) return "Esc";
    return std::string(key);
}

std::string KeyBindings::MoveKeys() const {
    return Shown(KeyFor(Action::MoveUp)) + " " + Shown(KeyFor(Action::MoveLeft)) + " " +
           Shown(KeyFor(Action::MoveDown)) + " " + Shown(KeyFor(Action::MoveRight));
}

std::string KeyBindings::ControlsLine(bool korean) const {
    std::string back = "Esc";
    // Escape is listed first because it works whatever Back is bound to; with Back on B the text
    // is "Esc/B".
    if (!Same(KeyFor(Action::Back), "Escape")) back += "/" + Shown(KeyFor(Action::Back));
    const std::string sep = " · ";
    if (korean)
        return "이동 " + MoveKeys() + "/방향키" + sep + "공격 " + Shown(KeyFor(Action::Attack)) + sep + "대시 " +
               Shown(KeyFor(Action::Dash)) + sep + "스킬 " + Shown(KeyFor(Action::Skill)) + sep + "뒤로 " + back + sep +
               "전체 화면 F11";
    return "Move " + MoveKeys() + "/arrows" + sep + "Attack " + Shown(KeyFor(Action::Attack)) +
           " (or click the field)" + sep + "Dash " + Shown(KeyFor(Action::Dash)) + sep + "Skill " +
           Shown(KeyFor(Action::Skill)) + sep + "Back " + back + sep + "Full screen F11";
}

// For Swapped and WouldLoseEscape r.other is read without a check. Bind sets it in both cases, and
// a Result built by hand must do so too.
std::string KeyBindings::Describe(const Result& r, bool korean) {
    const std::string name = ActionName(r.action, korean);
    switch (r.status) {
        case Result::Status::Bound: return name + " = " + Shown(r.key);
        case Result::Status::Swapped:
            return name + " = " + Shown(r.key) + ", " + ActionName(*r.other, korean) + " = " + Shown(r.otherKey) +
                   (korean ? " (맞바꿈)" : " (swapped)");
        case Result::Status::Refused: break;
    }
    switch (r.reason) {
        case Result::Reason::EscapeGoesBack: return korean ? "Esc는 항상 뒤로 가기입니다" : "Esc always goes back";
        case Result::Reason::ArrowsMove: return korean ? "방향키는 항상 이동입니다" : "The arrow keys always move";
        case Result::Reason::WindowKey:
            return korean ? "F11과 F3은 창의 단축키입니다" : "F11 and F3 belong to the window";
        case Result::Reason::WouldLoseEscape:
            return korean ? Shown(r.key) + "는 " + ActionName(*r.other, korean) + "에 쓰이고 있습니다"
                          : Shown(r.key) + " is already " + ActionName(*r.other, korean);
        case Result::Reason::EmptyKey:
        case Result::Reason::None: break;
    }
    // An empty key ends up here, as it has no more specific explanation.
    return korean ? "이 키는 쓸 수 없습니다" : "That key cannot be used";
}

}  // namespace kelvane
