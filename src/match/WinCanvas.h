#pragma once
// The win screen: fades in over 1 s and shows the crystal multiplier the local player's tile
// count earns ("X 3" from 18 tiles, "X 2" from 12; below that the scene's text stays).
#include <string>

#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Text;

class WinCanvas : public Behaviour {
public:
    Text* crystalCounttext = nullptr;  // optional

    // The multiplier text for a tile count; empty below 12 (the text is left as it is).
    static std::string MultiplierText(int groundAmount);
    // Crystals paid for a win with this tile count: 3 from 18, 2 from 12, else 1.
    static int CrystalsFor(int groundAmount);

    void OnEnable() override;

    static void Reflect(TypeBuilder<WinCanvas>& t);
};

}  // namespace kelvane
