#pragma once
// Text drawing with one font (NanumGothic, which covers Hangul, kana, Latin with accents and
// Vietnamese): rendered white once per (text, pixel size, style) into a texture and tinted at
// draw time. Labels are laid out inside a rectangle with word wrapping, line breaks, the nine
// alignments and rich-text colour spans. Entries not drawn for a while are freed.
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/window/Painter.h"

namespace kelvane::window {

struct TextSpan {
    std::string text;
    Rgba color;
    bool bold = false;
    bool italic = false;
    float sizeScale = 1;  // relative to the label's size
};

struct TextLayoutOptions {
    int alignment = 0;  // 0..8: upper/middle/lower x left/centre/right
    bool wrap = true;
    bool shadow = false;  // a soft dark copy under the text, for labels over the world
};

// What a frame drew: for reports and tests.
struct DrawnText {
    std::string text;
    SDL_FRect rect{};
    Rgba color;
    int pixelSize = 0;
};

class TextCache {
public:
    TextCache(SDL_Renderer* renderer, std::string fontPath);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    bool ok() const { return !fontPath_.empty() && fontOk_; }
    const std::string& error() const { return error_; }

    // Lays out and draws spans inside rect (window pixels). pixelSize: the label's font size.
    void Draw(Painter& painter, const std::vector<TextSpan>& spans, const SDL_FRect& rect, int pixelSize,
              const TextLayoutOptions& options);
    // Width and height of one line of text.
    SDL_Point Measure(std::string_view text, int pixelSize, bool bold = false);

    // Called once a frame: frees textures not used for a few seconds' worth of frames.
    void EndFrame();
    const std::vector<DrawnText>& drawn() const { return drawn_; }
    void ClearDrawn() { drawn_.clear(); }
    size_t missingGlyphs() const { return missingGlyphs_; }
    size_t cachedTextures() const { return entries_.size(); }

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        long long lastUsed = 0;
    };
    TTF_Font* FontFor(int pixelSize, bool bold, bool italic);
    Entry* Render(const std::string& text, int pixelSize, bool bold, bool italic);
    void CountMissing(TTF_Font* font, std::string_view text);

    SDL_Renderer* renderer_;
    std::string fontPath_;
    bool fontOk_ = false;
    std::string error_;
    std::map<int, TTF_Font*> fonts_;  // key: size * 4 + style bits
    std::unordered_map<std::string, Entry> entries_;
    long long frame_ = 0;
    std::vector<DrawnText> drawn_;
    size_t missingGlyphs_ = 0;
};

// Decodes the next UTF-8 code point of s at i (advancing i); malformed bytes give U+FFFD.
uint32_t NextCodePoint(std::string_view s, size_t& i);

}  // namespace kelvane::window
