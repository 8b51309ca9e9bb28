/*
 * Draws rich text with one font file, keeping a white texture for each piece of text so that later
 * frames only tint and copy it. Draw splits the spans into words and spaces, breaks them into
 * lines that fit the rectangle, places the lines by alignment and asks Render for each word's
 * texture. Render looks in entries_ first and on a miss gets its font from FontFor, which opens
 * sizes and styles on demand. EndFrame advances the frame counter that dates the entries and frees
 * textures long undrawn, so it belongs after a frame's Draw calls.
 */
#include "app/window/TextCache.h"

#include <algorithm>
#include <cmath>

namespace kelvane::window {

namespace {
constexpr int kMinPixelSize = 6;
constexpr int kMaxPixelSize = 160;
// Frames an entry may go undrawn before EndFrame may free it: 4 seconds at 60 frames per second.
constexpr long long kKeepFrames = 240;
}  // namespace

// i must be below s.size(). The lead byte gives the number of continuation bytes and the mask for
// its own bits: E2 82 AC has extra = 2 and mask 0x0F, so cp runs 2, 130, 8364 (U+20AC). A wrong
// continuation byte is not consumed, so the next call starts on it.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

TextCache::TextCache(SDL_Renderer* renderer, std::string fontPath)
    : renderer_(renderer), fontPath_(std::move(fontPath)) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        error_ = TTF_GetError();
        return;
    }
    TTF_Font* probe = TTF_OpenFont(fontPath_.c_str(), 16);
    if (!probe) {
        error_ = TTF_GetError();
        return;
    }
    // Kept under FontFor's key for a regular 16 px font (64), so the destructor closes it with the
    // others.
    fonts_[16 * 4] = probe;
    fontOk_ = true;
}

// Must run before the renderer is destroyed and before SDL_ttf shuts down, since the textures and
// fonts depend on them.
TextCache::~TextCache() {
    for (auto& [k, e] : entries_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
}

TTF_Font* TextCache::FontFor(int pixelSize, bool bold, bool italic) {
    if (!fontOk_) return nullptr;
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    // The two low bits hold the style: 24 px bold italic is 24 * 4 + 1 + 2 = 99. A failed open is
    // not stored, so the next call tries again.
    int key = pixelSize * 4 + (bold ? 1 : 0) + (italic ? 2 : 0);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontPath_.c_str(), pixelSize);
    if (!f) return nullptr;
    TTF_SetFontStyle(f, (bold ? TTF_STYLE_BOLD : 0) | (italic ? TTF_STYLE_ITALIC : 0));
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    fonts_[key] = f;
    return f;
}

// Runs only when Render misses its cache, so a missing glyph counts once per rendering, not once
// per frame.
void TextCache::CountMissing(TTF_Font* font, std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = NextCodePoint(text, i);
        if (cp == ' ' || cp == '\t') continue;
        if (!TTF_GlyphIsProvided32(font, cp)) ++missingGlyphs_;
    }
}

// Returns null for empty text or on failure, and then stores nothing. The pointer survives later
// insertions, because unordered_map does not move its elements, but not the erasure of its entry
// in EndFrame.
TextCache::Entry* TextCache::Render(const std::string& text, int pixelSize, bool bold, bool italic) {
    if (text.empty()) return nullptr;
    std::string key = std::to_string(pixelSize) + (bold ? "b" : "-") + (italic ? "i" : "-") + text;
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    TTF_Font* font = FontFor(pixelSize, bold, italic);
    if (!font) return nullptr;
    CountMissing(font, text);
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    Entry e;
    e.texture = SDL_CreateTextureFromSurface(renderer_, s);
    e.w = s->w;
    e.h = s->h;
    e.lastUsed = frame_;
    SDL_FreeSurface(s);
    if (!e.texture) return nullptr;
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    return &(entries_[key] = e);
}

SDL_Point TextCache::Measure(std::string_view text, int pixelSize, bool bold) {
    TTF_Font* font = FontFor(pixelSize, bold, false);
    int w = 0, h = 0;
    // The copy supplies the terminating zero that a string_view need not have.
    if (font && !text.empty()) TTF_SizeUTF8(font, std::string(text).c_str(), &w, &h);
    return {w, h};
}

namespace {

// A run of text in one style, drawn as one texture; width stays 0 until Draw measures it.
struct Piece {
    std::string text;
    Rgba color;
    bool bold, italic;
    int size;
    int width = 0;
    bool space = false;
};

// Splits spans into words and spaces; CJK text breaks between any two characters.
void SplitWords(const std::vector<TextSpan>& spans, int pixelSize, std::vector<std::vector<Piece>>& paragraphs) {
    // One paragraph exists from the start, so paragraphs.back() is valid even for empty input.
    paragraphs.assign(1, {});
    for (const TextSpan& span : spans) {
        int size = std::clamp(int(std::lround(float(pixelSize) * span.sizeScale)), kMinPixelSize, kMaxPixelSize);
        Piece cur{"", span.color, span.bold, span.italic, size};
        auto flush = [&](bool space) {
            if (!cur.text.empty()) {
                cur.space = space;
                paragraphs.back().push_back(cur);
                cur.text.clear();
            }
        };
        const std::string& t = span.text;
        for (size_t i = 0; i < t.size();) {
            size_t start = i;
            uint32_t cp = NextCodePoint(t, i);
            if (cp == '\n') {
                flush(false);
                paragraphs.emplace_back();
                continue;
            }
            if (cp == '\r') continue;
            if (cp == ' ' || cp == '\t') {
                flush(false);
                cur.text = " ";
                flush(true);
                continue;
            }
            bool cjk =
                (cp >= 0x3000 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF);
            // A CJK character closes the piece it joins, so Latin letters directly before it stay
            // attached. Hangul syllables lie outside these ranges and wrap at spaces.
            cur.text.append(t, start, i - start);
            if (cjk) flush(false);
        }
        flush(false);
    }
}

}  // namespace

void TextCache::Draw(Painter& painter, const std::vector<TextSpan>& spans, const SDL_FRect& rect, int pixelSize,
                     const TextLayoutOptions& options) {
    if (!fontOk_ || pixelSize < 2) return;
    // Sizes 2 to 5 pass the check above but are drawn at 6, because SplitWords clamps each piece.
    pixelSize = std::min(pixelSize, kMaxPixelSize);
    std::vector<std::vector<Piece>> paragraphs;
    SplitWords(spans, pixelSize, paragraphs);

    // Lines of pieces within the width.
    struct Line {
        std::vector<Piece> pieces;
        int width = 0;
        int height = 0;
    };
    std::vector<Line> lines;
    const float maxWidth = options.wrap ? std::max(rect.w, 1.0f) : 1e9f;
    for (auto& para : paragraphs) {
        lines.emplace_back();
        for (Piece& p : para) {
            TTF_Font* f = FontFor(p.size, p.bold, p.italic);
            if (!f) continue;
            int w = 0, h = 0;
            TTF_SizeUTF8(f, p.text.c_str(), &w, &h);
            p.width = w;
            Line& line = lines.back();
            // Only a word starts a new line, and only if the line already has width, so a word
            // wider than the rectangle gets its own line. At width 100, a line of 80 that ends in
            // a 5 px space cannot take a 30 px word: the space goes, leaving 75, which keeps
            // centred and right-aligned lines exact.
            if (!p.space && line.width > 0 && float(line.width + w) > maxWidth) {
                while (!line.pieces.empty() && line.pieces.back().space) {
                    line.width -= line.pieces.back().width;
                    line.pieces.pop_back();
                }
                lines.emplace_back();
            }
            // Fetched again because emplace_back may have moved the lines, leaving the earlier
            // reference dangling.
            Line& target = lines.back();
            if (p.space && target.pieces.empty() && lines.size() > 1 && !para.empty() && &para.front() != &p) continue;
            target.pieces.push_back(p);
            target.width += w;
            target.height = std::max(target.height, TTF_FontLineSkip(f));
        }
        // An empty paragraph has no pieces to set its height, so it takes the label's regular line
        // height.
        if (lines.back().height == 0) {
            TTF_Font* f = FontFor(pixelSize, false, false);
            lines.back().height = f ? TTF_FontLineSkip(f) : pixelSize;
        }
    }
    int total = 0;
    for (auto& l : lines) total += l.height;

    // Alignment is row * 3 + column: 5 gives row 1, column 2, middle right.
    const int col = options.alignment % 3, row = options.alignment / 3;
    float y = rect.y;
    if (row == 1) y = rect.y + (rect.h - float(total)) / 2;
    if (row == 2) y = rect.y + rect.h - float(total);
    for (Line& line : lines) {
        float x = rect.x;
        if (col == 1) x = rect.x + (rect.w - float(line.width)) / 2;
        if (col == 2) x = rect.x + rect.w - float(line.width);
        x = std::round(x);
        for (Piece& p : line.pieces) {
            if (!p.space) {
                if (Entry* e = Render(p.text, p.size, p.bold, p.italic)) {
                    // Pieces share the bottom edge of the line: a 24 px high texture in a 40 px
                    // line sits 16 px down.
                    SDL_FRect dst{x, std::round(y + float(line.height - e->h)), float(e->w), float(e->h)};
                    if (options.shadow) {
                        SDL_FRect sh = dst;
                        sh.x += std::max(1.0f, float(p.size) / 16);
                        sh.y += std::max(1.0f, float(p.size) / 16);
                        painter.Texture(e->texture, sh, {0, 0, 0, p.color.a * 0.55f});
                    }
                    painter.Texture(e->texture, dst, p.color);
                    // The list grows until ClearDrawn is called; Draw does not reset it.
                    drawn_.push_back({p.text, dst, p.color, p.size});
                }
            }
            x += float(p.width);
        }
        y += float(line.height);
    }
}

void TextCache::EndFrame() {
    ++frame_;
    // Sweeps on each 60th frame: an entry last used at frame 10 has age 230 at frame 240 and
    // stays, then age 290 at frame 300 and goes.
    if (frame_ % 60 != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace kelvane::window
