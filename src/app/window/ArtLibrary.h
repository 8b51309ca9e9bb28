#pragma once
// The game's pictures by sprite name: `<art folder>/<name>.svg` (or .png), loaded through
// SDL2_image. An SVG is rendered at the size it is drawn (rounded up to a few size steps, so a
// growing effect does not rasterise every frame) and each size is kept as a texture; a PNG is one
// texture at its own size. A name with no file falls back to the vector shape library; the
// library's plain geometric primitives (square, circle, ring …) are geometry by design, and any
// other name without a file is reported once.
#include <SDL.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/window/Painter.h"

namespace kelvane::window {

class ArtLibrary {
public:
    // `report` receives one line per missing picture (default: standard error).
    ArtLibrary(SDL_Renderer* renderer, std::string folder, std::function<void(const std::string&)> report = {});
    ~ArtLibrary();
    ArtLibrary(const ArtLibrary&) = delete;
    ArtLibrary& operator=(const ArtLibrary&) = delete;

    // A texture of the named picture for a drawing of about width x height pixels, or null when
    // there is no file for it (then the caller draws the shape).
    SDL_Texture* Find(std::string_view name, float widthPx, float heightPx);
    // Draws the named picture into a sprite's rectangle (the unit square of `unit`), keeping the
    // picture's own aspect (fitted inside the rectangle, centred). False when there is no picture.
    bool Draw(Painter& painter, std::string_view name, const Affine& unit, Rgba tint);
    bool Has(std::string_view name);
    // Aspect (width / height) of the picture as drawn by its author; 1 when unknown.
    float Aspect(std::string_view name);
    // How much of its inscribed ellipse the picture hides, 0..1: its mean opacity over the
    // ellipse's share of the square (soft smoke about a third, a thin ring less); 1 for a name
    // without a picture (its shape is solid) and for a picture not yet drawn.
    float Opacity(std::string_view name);

    // Plain geometry drawn by the shape library whatever the art folder holds.
    static bool IsPrimitive(std::string_view name);
    // Size step an SVG is rendered at for a drawing of `pixels` (the larger side).
    static int SizeStep(float pixels);

    const std::string& folder() const { return folder_; }
    const std::set<std::string>& missing() const { return missing_; }
    size_t textureCount() const { return textures_.size(); }

private:
    struct Source {
        bool present = false;
        bool svg = false;
        std::vector<char> bytes;
        float aspect = 1;
        float opacity = 1;
        bool measured = false;
        SDL_Texture* png = nullptr;
    };
    Source& Load(std::string_view name);
    SDL_Texture* Rasterise(const std::string& key, Source& source, int width, int height);

    SDL_Renderer* renderer_;
    std::string folder_;
    std::function<void(const std::string&)> report_;
    std::unordered_map<std::string, Source> sources_;
    std::map<std::string, SDL_Texture*> textures_;  // key: name + "@" + width + "x" + height
    std::set<std::string> missing_;
};

}  // namespace kelvane::window
