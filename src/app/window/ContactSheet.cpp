/*
 * Renders a fixed grid of character and enemy art into an off-screen surface, then saves it as an
 * image with a JSON list of the cells. WriteContactSheet owns the surface and renderer and sets
 * the exit code, DrawSheet holds the layout, and Sheet draws each picture while recording its
 * rectangle. Because the same call draws and records, the JSON follows the layout without separate
 * upkeep. Missing art does not stop the run: it shows as a magenta block, is listed in the JSON
 * and makes the exit code 1.
 */
#include "app/window/ContactSheet.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/window/ArtLibrary.h"
#include "app/window/Painter.h"
#include "app/window/TextCache.h"
#include "platform/core/Engine.h"

namespace kelvane::window {

// Base names only; DrawSheet appends _front, _back or _side to get the picture's name.
const char* const kCharacterArt[10] = {"knight", "mage",     "archer",  "cleric",    "bombman",
                                       "poet",   "summoner", "weather", "berserker", "monk"};
const char* const kEnemyArt[20] = {
    "enemy_pigaverger", "enemy_bull",          "enemy_goat",       "enemy_turnipy",         "enemy_ladybug",
    "enemy_blackcock",  "enemy_moleking",      "enemy_chest",      "enemy_pirateboar",      "enemy_pirateboarbomb",
    "enemy_goblin",     "enemy_wolf",          "enemy_bat",        "enemy_cavecaterpillar", "enemy_slug",
    "enemy_blackbear",  "enemy_darknessbeast", "enemy_shadowwolf", "enemy_slugqueen",       "enemy_whitewolf"};

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
// Sized to the layout in DrawSheet: the last character panel ends at x = 1300 and the last enemy
// row at y = 1220, leaving a margin of 20. Adding a row or column means changing these too.
constexpr int kWidth = 1320, kHeight = 1240;
const Rgba kRed{0.95f, 0.3f, 0.3f, 1}, kBlue{0.3f, 0.5f, 1.0f, 1};

class Sheet {
public:
    Sheet(SDL_Renderer* r, ArtLibrary& art, TextCache& text) : painter_(r), art_(art), text_(text) {}

    // One picture with its top-left corner at (x, y), w x h pixels; flipped for the left view.
    void Picture(const std::string& name, const std::string& facing, float x, float y, float w, float h, bool flip,
                 const Rgba* ring) {
        // The ring goes first so that the figure covers it. For a 100 x 120 cell it is 86 x 34.4
        // and reaches 8.6 pixels below the cell, an overhang the recorded rectangle leaves out.
        if (ring) {
            const float rw = w * 0.86f, rh = rw * 0.4f;
            Draw("team_ring", x + (w - rw) / 2, y + h - rh * 0.75f, rw, rh, false, *ring);
        }
        Draw(name, x, y, w, h, flip, {1, 1, 1, 1});
        cells_.push_back({{"name", name}, {"facing", facing}, {"x", x}, {"y", y}, {"w", w}, {"h", h}});
    }

    void Label(const std::string& s, float x, float y, float w, int px, Rgba c = {0.9f, 0.92f, 0.97f, 1}) {
        TextLayoutOptions o;
        o.alignment = 1;
        text_.Draw(painter_, {{s, c, true}}, {x, y, w, float(px) * 1.4f}, px, o);
    }

    Painter& painter() { return painter_; }
    const nlohmann::json& cells() const { return cells_; }

private:
    void Draw(const std::string& name, float x, float y, float w, float h, bool flip, Rgba tint) {
        // Maps a y-up unit square around the origin onto the y-down screen, hence -h. A negative
        // width mirrors about the centre, so the rectangle stays put: with x = 10 and w = 100, the
        // left edge at -0.5 lands on 10, or on 110 when flipped.
        Affine a{{x + w / 2, y + h / 2}, {flip ? -w : w, 0}, {0, -h}};
        if (!art_.Draw(painter_, name, a, tint))
            painter_.FillRoundRect(x, y, w, h, 8, {1, 0, 1, 1});  // missing: loud on purpose
    }

    Painter painter_;
    ArtLibrary& art_;
    TextCache& text_;
    // Starts as an array, so the JSON holds [] rather than null if nothing was drawn.
    nlohmann::json cells_ = nlohmann::json::array();
};

void DrawSheet(Sheet& s, ArtLibrary& art) {
    // Characters: three kinds a row, each in its four facings over a team ring.
    const char* facings[4] = {"front", "back", "left", "right"};
    for (int k = 0; k < 10; ++k) {
        // Kind 4 is column 1, row 1, so its panel starts at (450, 210).
        const float bx = 20 + float(k % 3) * 430, by = 20 + float(k / 3) * 190;
        s.painter().FillRoundRect(bx, by, 420, 180, 14, {0.2f, 0.24f, 0.34f, 1});
        for (int f = 0; f < 4; ++f) {
            const std::string facing = facings[f];
            // Left and right share the _side file; only f == 2, the left view, is flipped. The
            // facing is recorded separately, because the name alone cannot tell the two apart.
            const std::string file = std::string(kCharacterArt[k]) + "_" + (f >= 2 ? "side" : facing);
            s.Picture(file, facing, bx + 10 + float(f) * 102, by + 10, 100, 120, f == 2, f % 2 ? &kBlue : &kRed);
        }
        s.Label(kCharacterArt[k], bx, by + 138, 420, 24);
    }
    // The ten kinds at match size (about 60 pixels tall), side by side on a tile colour.
    const float my = 790;
    s.painter().FillRoundRect(20, my, 1280, 96, 14, {0.42f, 0.46f, 0.56f, 1});
    for (int k = 0; k < 10; ++k)
        s.Picture(std::string(kCharacterArt[k]) + "_front", "match", 60 + float(k) * 124, my + 14, 54, 65, false,
                  k % 2 ? &kBlue : &kRed);
    // Enemies: ten a row.
    for (int e = 0; e < 20; ++e) {
        // Enemy 13 is column 3 of the second row, at (404, 1065).
        const float x = 20 + float(e % 10) * 128, y = 900 + float(e / 10) * 165;
        s.painter().FillRoundRect(x, y, 122, 155, 12, {0.2f, 0.24f, 0.34f, 1});
        s.Picture(kEnemyArt[e], "left", x + 1, y + 8, 120, 100, false, nullptr);
        // Drops the six characters of "enemy_", so every entry in kEnemyArt must keep that prefix.
        s.Label(std::string(kEnemyArt[e]).substr(6), x, y + 118, 122, 17);
    }
    (void)art;
}

}  // namespace

int WriteContactSheet(const std::string& path, const std::string& artFolder) {
    std::string folder = artFolder;
    if (folder.empty()) {
        EngineOptions eo;
        // The temporary engine exists only to supply its data folder; the concatenation makes a
        // new string before it is destroyed.
        folder = Engine(eo).dataDir() + "/art";
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    // Covers both failures, since r is also null when the surface could not be created.
    if (!r) {
        std::fprintf(stderr, "kelvane: cannot draw the contact sheet: %s\n", SDL_GetError());
        if (surface) SDL_FreeSurface(surface);
        return 1;
    }
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, 28, 32, 46, 255);
    SDL_RenderClear(r);
    int code = 0;
    {
        // The inner block destroys the art, the text cache and the painter while the renderer they
        // use still exists.
        ArtLibrary art(r, folder);
        TextCache text(r, kFontPath);
        Sheet sheet(r, art, text);
        DrawSheet(sheet, art);
        // Drawing has to reach the surface before it is saved, because the save reads the
        // surface's pixels directly.
        sheet.painter().Flush();
        SDL_RenderPresent(r);
        // The match is case-sensitive and needs something before the extension; any other path is
        // written as PNG.
        const bool bmp = path.size() > 4 && path.compare(path.size() - 4, 4, ".bmp") == 0;
        SDL_Surface* rgb = bmp ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_BGR24, 0) : nullptr;
        // A failed conversion becomes -1, so it is reported like a failed write.
        const int saved = bmp ? (rgb ? SDL_SaveBMP(rgb, path.c_str()) : -1) : IMG_SavePNG(surface, path.c_str());
        if (rgb) SDL_FreeSurface(rgb);
        if (saved != 0) {
            std::fprintf(stderr, "kelvane: cannot write %s: %s\n", path.c_str(), SDL_GetError());
            code = 1;
        }
        nlohmann::json j{{"width", kWidth}, {"height", kHeight}, {"missing", art.missing()}, {"cells", sheet.cells()}};
        // Appended to the full name: sheet.png gets sheet.png.json. It is written even if saving
        // the picture failed.
        std::ofstream(path + ".json") << j.dump(1) << "\n";
        if (!art.missing().empty()) code = 1;
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
    if (TTF_WasInit()) TTF_Quit();
    return code;
}

}  // namespace kelvane::window
