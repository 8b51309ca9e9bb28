// Device facts: language from the locale or the options, and the requests the game makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/device/Device.h"

namespace kelvane {
namespace {

// Checks how a language is derived from locale text and how Device holds requests until they are
// fetched. ParseLanguage reads one text, LanguageFromLocale chooses between three, and an engine's
// Device follows the environment unless its options name a language. The environment belongs to
// the whole process, so ScopedEnv puts back what a test changes. The Take methods hand over what
// is pending and leave nothing behind for the next call.
TEST(DeviceTest, LanguageFromLocaleTextsAndNames) {
    struct Case {
        const char* text;
        SystemLanguage expected;
    };
    // Region, encoding and modifier do not affect the result, and a full English name works too. A
    // real language without a value of its own gives Other, while "C" and "POSIX" name no language
    // and give Unknown.
    const Case cases[] = {
        {"ko_KR.UTF-8", SystemLanguage::Korean},
        {"ko", SystemLanguage::Korean},
        {"ko-KR", SystemLanguage::Korean},
        {"Korean", SystemLanguage::Korean},
        {"ja_JP.eucJP", SystemLanguage::Japanese},
        {"vi_VN", SystemLanguage::Vietnamese},
        {"en_US.UTF-8", SystemLanguage::English},
        {"de_DE@euro", SystemLanguage::German},
        {"sv_SE", SystemLanguage::Other},
        {"C", SystemLanguage::Unknown},
        {"C.UTF-8", SystemLanguage::Unknown},
        {"POSIX", SystemLanguage::Unknown},
        {"", SystemLanguage::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(Device::ParseLanguage(c.text), c.expected) << c.text;

    // LC_ALL wins over LC_MESSAGES, which wins over LANG; empty ones are skipped.
    EXPECT_EQ(Device::LanguageFromLocale("", "ja_JP", "ko_KR"), SystemLanguage::Japanese);
    EXPECT_EQ(Device::LanguageFromLocale("vi_VN", "ja_JP", "ko_KR"), SystemLanguage::Vietnamese);
    // A null stands for an unset variable, as getenv reports it, and is passed over like an empty
    // one.
    EXPECT_EQ(Device::LanguageFromLocale(nullptr, nullptr, "ko_KR.UTF-8"), SystemLanguage::Korean);
    EXPECT_EQ(Device::LanguageFromLocale(nullptr, nullptr, nullptr), SystemLanguage::Unknown);
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied into a string because the pointer from getenv may become invalid once the
        // variable is changed.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // A variable that did not exist before is removed again and not left behind as an empty one.
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name has to outlive the scope; the callers pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DeviceTest, EngineLanguageFollowsTheLocaleUnlessTheOptionsSayOtherwise) {
    // Both would win over LANG, so they have to be unset or the machine's own locale would decide
    // the result.
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    ScopedEnv lang("LANG", "ko_KR.UTF-8");
    {
        Engine engine;
        EXPECT_EQ(engine.Get<Device>().systemLanguage(), SystemLanguage::Korean);
    }
    EngineOptions options;
    // LANG is still Korean here, so Japanese can only come from the options.
    options.language = "ja";
    Engine engine(options);
    EXPECT_EQ(engine.Get<Device>().systemLanguage(), SystemLanguage::Japanese);
}

TEST(DeviceTest, RequestsAreRecordedForTheWindow) {
    Engine engine;
    Device& device = engine.Get<Device>();
    EXPECT_EQ(device.screenWidth(), 1280);
    EXPECT_FALSE(device.TakeDisplayRequest().has_value());
    device.SetResolution(1280, 800, true);
    device.SetResolution(1280, 800, false);
    device.SetResolution(0, 800, true);  // not a size: ignored
    // Two valid sizes were requested, but only the later one is handed over and the next take is
    // empty. The displayRequests list still holds both, without the zero width.
    auto request = device.TakeDisplayRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_FALSE(request->fullScreen) << "the newest request counts";
    EXPECT_FALSE(device.TakeDisplayRequest().has_value());
    EXPECT_EQ(device.displayRequests().size(), 2u);
    device.ReportScreenSize(1920, 1200, true);
    // 1920 / 1200 = 1.6, taken from the reported size and not from the one requested.
    EXPECT_FLOAT_EQ(device.aspect(), 1.6f);

    device.SetTargetFrameRate(60);
    EXPECT_EQ(device.targetFrameRate(), 60);
    device.ShareText("invite text");
    EXPECT_EQ(device.clipboardText(), "invite text");
    device.OpenURL("https://example.org/kelvane");
    device.OpenURL("");
    // The empty address was dropped, so one entry is handed over.
    EXPECT_EQ(device.TakeUrlRequests(), (std::vector<std::string>{"https://example.org/kelvane"}));
    EXPECT_TRUE(device.TakeUrlRequests().empty());
    EXPECT_FALSE(device.quitRequested());
    device.Quit();
    EXPECT_TRUE(device.quitRequested());
}

}  // namespace
}  // namespace kelvane
