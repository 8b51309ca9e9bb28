/*
 * Finds a sprite's picture by name in a folder and draws it, keeping its proportions, through a
 * Painter. Load reads each name once and remembers the outcome, even a failure. A PNG becomes one
 * texture, while an SVG keeps its bytes and is rasterised by Find for each size step asked for.
 * Draw returns false when there is no picture, which leaves the caller to draw a shape. Textures
 * belong to the library, and callers only borrow them.
 */
#include "app/window/ArtLibrary.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kelvane::window {

namespace {

// Textures kept before the least recent sizes are dropped; a frame uses far fewer.
constexpr size_t kMaxTextures = 768;

bool ReadFile(const std::string& path, std::vector<char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file counts as missing, so the search goes on to the next candidate.
    return !out.empty();
}

// The width / height of an SVG's view box (or of its width and height attributes).
float SvgAspect(const std::vector<char>& bytes) {
    std::string_view s(bytes.data(), bytes.size());
    size_t at = s.find("viewBox=\"");
    if (at == std::string_view::npos) return 1;
    // Skips the 9 characters of the attribute's opening and copies a short piece, because sscanf
    // needs a terminated string and the view has none. "0 0 200 100" gives 2; anything without
    // four numbers and a positive size counts as square.
    std::string box(s.substr(at + 9, 64));
    float x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(box.c_str(), "%f %f %f %f", &x, &y, &w, &h) != 4 || w <= 0 || h <= 0) return 1;
    return w / h;
}

// Mean alpha of a surface's pixels over the share of the square its inscribed ellipse covers.
float EllipseOpacity(SDL_Surface* surface) {
    // A surface that cannot be read counts as fully opaque.
    if (!surface || surface->w <= 0 || surface->h <= 0 || SDL_LockSurface(surface) != 0) return 1;
    double sum = 0;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            Uint32 pixel = 0;
            // Pixels may be fewer than four bytes wide, so only the format's own size is copied
            // into the zeroed value.
            std::memcpy(&pixel, row + size_t(x) * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
            Uint8 r, g, b, a;
            SDL_GetRGBA(pixel, surface->format, &r, &g, &b, &a);
            sum += a;
        }
    }
    SDL_UnlockSurface(surface);
    const double mean = sum / 255.0 / (double(surface->w) * double(surface->h));
    // The ellipse fills pi / 4, about 0.785, of its box. A mean alpha of 0.5 therefore gives about
    // 0.64, and a picture filling its corners is capped at 1.
    return float(std::min(1.0, mean * 4 / 3.14159265));
}

std::string Lower(std::string_view name) {
    std::string out(name);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

}  // namespace

ArtLibrary::ArtLibrary(SDL_Renderer* renderer, std::string folder, std::function<void(const std::string&)> report)
    : renderer_(renderer), folder_(std::move(folder)), report_(std::move(report)) {
    if (!report_) report_ = [](const std::string& line) { std::fprintf(stderr, "kelvane: %s\n", line.c_str()); };
}

ArtLibrary::~ArtLibrary() {
    // The two maps own different textures: rasterised SVG sizes here, PNGs below. SDL frees a
    // renderer's textures along with it, so the library must be destroyed before its renderer.
    for (auto& [key, tex] : textures_) SDL_DestroyTexture(tex);
    for (auto& [name, source] : sources_)
        if (source.png) SDL_DestroyTexture(source.png);
}

bool ArtLibrary::IsPrimitive(std::string_view name) {
    static const std::set<std::string, std::less<>> kPrimitives{
        "", "square", "tile", "circle", "capsule", "diamond", "triangle", "hexagon", "star", "ring", "cross"};
    return kPrimitives.count(Lower(name)) != 0;
}

// Rounding sizes up lets a slowly growing sprite reuse one texture instead of making one per
// pixel. 60 gives 64; 100 climbs 64, 72, 81, 91 and gives 102. Nothing exceeds 2048.
int ArtLibrary::SizeStep(float pixels) {
    // Steps of 8 pixels up to 64, then of an eighth: at most 6 % wider than asked.
    int p = std::max(1, int(std::ceil(pixels)));
    if (p <= 64) return (p + 7) / 8 * 8;
    int step = 64;
    while (step < p) step += std::max(8, step / 8);
    return std::min(step, 2048);
}

ArtLibrary::Source& ArtLibrary::Load(std::string_view name) {
    auto it = sources_.find(std::string(name));
    if (it != sources_.end()) return it->second;
    // The entry is made before the search, so a missing picture is looked for and reported only
    // once.
    Source& source = sources_[std::string(name)];
    if (IsPrimitive(name) || folder_.empty()) return source;
    // The exact spelling goes before the lower-case one, and for each spelling the SVG before the
    // PNG.
    for (const std::string& file : {std::string(name), Lower(name)}) {
        if (ReadFile(folder_ + "/" + file + ".svg", source.bytes)) {
            source.present = source.svg = true;
            source.aspect = SvgAspect(source.bytes);
            return source;
        }
        const std::string png = folder_ + "/" + file + ".png";
        if (SDL_Texture* tex = renderer_ ? IMG_LoadTexture(renderer_, png.c_str()) : nullptr) {
            int w = 1, h = 1;
            SDL_QueryTexture(tex, nullptr, nullptr, &w, &h);
            source.present = true;
            source.png = tex;
            source.aspect = float(w) / float(std::max(h, 1));
            return source;
        }
    }
    missing_.insert(std::string(name));
    report_("no picture for the sprite '" + std::string(name) + "' in " + folder_ + ": drawn as a shape");
    return source;
}

bool ArtLibrary::Has(std::string_view name) { return Load(name).present; }

float ArtLibrary::Aspect(std::string_view name) { return Load(name).aspect; }

float ArtLibrary::Opacity(std::string_view name) {
    Source& source = Load(name);
    return source.present ? source.opacity : 1.0f;
}

SDL_Texture* ArtLibrary::Rasterise(const std::string& key, Source& source, int width, int height) {
    // Reads the bytes in place without a copy, so source.bytes must stay unchanged until the
    // surface is made.
    SDL_RWops* rw = SDL_RWFromConstMem(source.bytes.data(), int(source.bytes.size()));
    SDL_Surface* surface = rw ? IMG_LoadSizedSVG_RW(rw, width, height) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!surface) {
        // A file that does not parse is reported once and then drawn as a shape.
        report_("cannot draw " + key + ": " + SDL_GetError());
        // Later calls see the picture as absent, so the parse is not tried again for other sizes.
        source.present = false;
        return nullptr;
    }
    // Measured on the first size only, as the covered share hardly depends on the size.
    if (!source.measured) {
        source.opacity = EllipseOpacity(surface);
        source.measured = true;
    }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    // At the limit the whole cache is emptied, and sizes still needed are rasterised again when
    // next asked for. A pointer from Find should therefore not be kept across later calls.
    if (textures_.size() >= kMaxTextures) {
        for (auto& [k, t] : textures_) SDL_DestroyTexture(t);
        textures_.clear();
    }
    textures_[key] = tex;
    return tex;
}

bool ArtLibrary::Draw(Painter& painter, std::string_view name, const Affine& unit, Rgba tint) {
    // The lengths of the two axes are the drawn width and height, whatever the rotation.
    const float w = std::hypot(unit.ax.x, unit.ax.y), h = std::hypot(unit.ay.x, unit.ay.y);
    // Too small to see: nothing is rasterised, and the answer only tells whether a picture exists.
    // This also keeps the divisions below away from zero.
    if (w < 0.01f || h < 0.01f) return Has(name);
    const float aspect = Aspect(name);
    // Shrink the longer side so the picture keeps its proportions inside the rectangle.
    const float sx = w / h > aspect ? aspect * h / w : 1.0f, sy = w / h > aspect ? 1.0f : w / (aspect * h);
    // With a square picture in a 200 by 100 rectangle, sx is 0.5 and sy is 1, so a 100 by 100
    // picture is asked for.
    SDL_Texture* tex = Find(name, w * sx, h * sy);
    if (!tex) return false;
    painter.TextureQuad(tex, unit.Scaled(sx, sy), tint);
    return true;
}

SDL_Texture* ArtLibrary::Find(std::string_view name, float widthPx, float heightPx) {
    Source& source = Load(name);
    if (!source.present) return nullptr;
    // A PNG has one texture at its file's size, and the requested size is ignored.
    if (source.png) return source.png;
    // The picture keeps its own aspect; the drawing maps it onto the sprite's rectangle.
    const float aspect = std::max(source.aspect, 0.01f);
    // The width that covers both sides: for aspect 2 and 100 by 80 it is max(100, 160) = 160,
    // which steps up to 162, and the height follows as 81. Only the width is stepped, so the
    // proportions hold.
    const float side = std::max(std::fabs(widthPx), std::fabs(heightPx) * aspect);
    const int width = SizeStep(std::min(side, 2048.0f));
    const int height = std::max(1, int(std::lround(float(width) / aspect)));
    const std::string key = std::string(name) + "@" + std::to_string(width) + "x" + std::to_string(height);
    auto it = textures_.find(key);
    if (it != textures_.end()) return it->second;
    return Rasterise(key, source, width, height);
}

}  // namespace kelvane::window
