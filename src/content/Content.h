#pragma once
// Registers every component type the game's templates and scenes may name: the engine layer's
// and the game's. Programs and scenario tests call it once before loading any scene.
namespace kelvane {
void RegisterAllComponents();
}
