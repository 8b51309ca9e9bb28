/*
 * Settles the language at construction, then works as a mailbox between the game and whoever
 * carries out its requests. Display and link requests are appended to lists that keep their whole
 * history, while a flag and an index mark what has not been taken yet. The screen size is written
 * from both sides: a request sets it at once, and a later report overwrites it without queueing
 * anything.
 */
#include "platform/device/Device.h"

#include <cctype>
#include <cstdlib>

#include "platform/core/Engine.h"

namespace kelvane {

namespace {

struct LanguageEntry {
    const char* code;  // ISO 639-1
    const char* name;
    SystemLanguage value;
};

// Codes and names must stay in lower case, because ParseLanguage lowers its input before
// comparing. LanguageName returns these same name strings.
constexpr LanguageEntry kLanguages[] = {
    {"ko", "korean", SystemLanguage::Korean},         {"en", "english", SystemLanguage::English},
    {"ja", "japanese", SystemLanguage::Japanese},     {"vi", "vietnamese", SystemLanguage::Vietnamese},
    {"zh", "chinese", SystemLanguage::Chinese},       {"fr", "french", SystemLanguage::French},
    {"de", "german", SystemLanguage::German},         {"es", "spanish", SystemLanguage::Spanish},
    {"pt", "portuguese", SystemLanguage::Portuguese}, {"ru", "russian", SystemLanguage::Russian},
};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

Device::Device(Engine& engine) {
    const std::string& override = engine.options().language;
    if (!override.empty()) {
        language_ = ParseLanguage(override);
    } else {
        language_ = LanguageFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    }
}

SystemLanguage Device::ParseLanguage(std::string_view text) {
    std::string s = Lower(text);
    if (s.empty() || s == "c" || s == "posix" || s.starts_with("c.")) return SystemLanguage::Unknown;
    for (const LanguageEntry& e : kLanguages)
        if (s == e.name) return e.value;
    // A locale: language[_territory][.codeset][@modifier], or a tag like "ko-KR".
    size_t end = s.find_first_of("_-.@");
    // "ko_KR.UTF-8" has become "ko_kr.utf-8" here, so end is 2 and the code is "ko". Without a
    // separator, end is npos and the whole text is the code.
    std::string code = s.substr(0, end);
    for (const LanguageEntry& e : kLanguages)
        if (code == e.code) return e.value;
    return SystemLanguage::Other;
}

SystemLanguage Device::LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    // The first non-empty variable decides alone: LC_ALL "C" gives Unknown even when LANG names a
    // language.
    for (const char* v : {lcAll, lcMessages, lang})
        if (v && *v) return ParseLanguage(v);
    return SystemLanguage::Unknown;
}

const char* Device::LanguageName(SystemLanguage l) {
    for (const LanguageEntry& e : kLanguages)
        if (e.value == l) return e.name;
    return l == SystemLanguage::Other ? "other" : "unknown";
}

void Device::SetResolution(int width, int height, bool fullScreen) {
    if (width <= 0 || height <= 0) return;
    displayRequests_.push_back({width, height, fullScreen});
    // Two requests before a take leave one pending flag, so only the second is handed out.
    displayPending_ = true;
    width_ = width;
    height_ = height;
    fullScreen_ = fullScreen;
}

std::optional<DisplayRequest> Device::TakeDisplayRequest() {
    // The flag is set only after a push, so back() below has an element.
    if (!displayPending_) return std::nullopt;
    displayPending_ = false;
    return displayRequests_.back();
}

void Device::ReportScreenSize(int width, int height, bool fullScreen) {
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
    fullScreen_ = fullScreen;
}

void Device::ShareText(std::string text) {
    // Copied before the move on the next line empties the parameter.
    clipboard_ = text;
    shared_.push_back(std::move(text));
}

void Device::OpenURL(std::string url) {
    if (url.empty()) return;
    urls_.push_back(std::move(url));
}

std::vector<std::string> Device::TakeUrlRequests() {
    // The list only grows, so the index stays valid: with 3 links and 2 taken, this returns the
    // third.
    std::vector<std::string> out(urls_.begin() + long(urlsTaken_), urls_.end());
    urlsTaken_ = urls_.size();
    return out;
}

}  // namespace kelvane
