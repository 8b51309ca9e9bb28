#pragma once

namespace kelvane {

// Registers the HUD, the text components (MultiLanguage, HelpText) and the effect behaviours.
void RegisterPresentationComponents();

}  // namespace kelvane
