#pragma once
// Registers every component type of the engine layer (physics, animation, UI, render, audio,
// network identity). Safe to call more than once.
namespace kelvane {
void RegisterPlatformComponents();
}
