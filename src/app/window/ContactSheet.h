#pragma once
// `kelvane --contact-sheet FILE.png` (or .bmp): every character kind in its four facings (over a red and a
// blue team ring), the ten kinds side by side at the size a match draws them, and every enemy
// kind, drawn from the art folder into one picture, with a name under each. Needs no display: it
// draws with SDL's software renderer. Next to the picture, FILE.json lists each cell (name, facing,
// rectangle), so tests can read the pictures of one kind.
#include <string>

namespace kelvane::window {

// Kinds the sheet shows, in order: the character kinds (art names) and the enemy kinds.
extern const char* const kCharacterArt[10];
extern const char* const kEnemyArt[20];

// Writes the sheet; `artFolder` empty: the built-in data folder's art. Returns the exit code.
int WriteContactSheet(const std::string& path, const std::string& artFolder);

}  // namespace kelvane::window
