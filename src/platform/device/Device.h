#pragma once
// Facts about the device one engine runs on, and the requests the game makes of it.
//
// The language comes from EngineOptions::language when set ("ko", "en", "ja", "vi", a locale
// such as "ko_KR.UTF-8", or a name such as "Korean"), else from the process locale (LC_ALL,
// then LC_MESSAGES, then LANG). Requests (resolution, frame rate, quit, links to open) are
// recorded here; the window program carries them out, headless runs just keep them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/EngineModule.h"

namespace kelvane {

class Engine;

enum class SystemLanguage {
    Korean,
    English,
    Japanese,
    Vietnamese,
    Chinese,
    French,
    German,
    Spanish,
    Portuguese,
    Russian,
    Other,    // a language not in this list
    Unknown,  // no locale at all ("C", "POSIX" or unset)
};

struct DisplayRequest {
    int width = 0;
    int height = 0;
    bool fullScreen = false;
};

class Device : public EngineModule {
public:
    explicit Device(Engine& engine);

    // "ko", "ko_KR.UTF-8", "ko-KR", "Korean" -> Korean; unknown text -> Other; empty, "C" and
    // "POSIX" -> Unknown.
    static SystemLanguage ParseLanguage(std::string_view text);
    // The locale variables in their order of precedence; null or empty ones are skipped.
    static SystemLanguage LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);
    static const char* LanguageName(SystemLanguage l);

    SystemLanguage systemLanguage() const { return language_; }
    void SetSystemLanguage(SystemLanguage l) { language_ = l; }

    // Screen: the size the game runs at. Headless, a resolution request takes effect at once;
    // the window reports the size it really got with ReportScreenSize.
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    bool fullScreen() const { return fullScreen_; }
    float aspect() const { return height_ > 0 ? float(width_) / float(height_) : 1.6f; }
    void SetResolution(int width, int height, bool fullScreen);
    // The newest resolution request not yet taken by the window.
    std::optional<DisplayRequest> TakeDisplayRequest();
    const std::vector<DisplayRequest>& displayRequests() const { return displayRequests_; }
    void ReportScreenSize(int width, int height, bool fullScreen);

    // Frames per second the game asks for; -1: as fast as the display allows.
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    const std::string& clipboardText() const { return clipboard_; }
    void SetClipboardText(std::string text) { clipboard_ = std::move(text); }
    // The share sheet of a desktop: the text goes to the clipboard (the caller tells the player).
    void ShareText(std::string text);
    const std::vector<std::string>& sharedTexts() const { return shared_; }

    // A link for the system browser. The window opens it through SDL, never through a shell.
    void OpenURL(std::string url);
    const std::vector<std::string>& openedUrls() const { return urls_; }
    std::vector<std::string> TakeUrlRequests();

private:
    SystemLanguage language_ = SystemLanguage::Unknown;
    int width_ = 1280;
    int height_ = 800;
    bool fullScreen_ = false;
    std::vector<DisplayRequest> displayRequests_;
    bool displayPending_ = false;
    int targetFrameRate_ = -1;
    bool quitRequested_ = false;
    std::string clipboard_;
    std::vector<std::string> shared_;
    std::vector<std::string> urls_;
    size_t urlsTaken_ = 0;
};

}  // namespace kelvane
