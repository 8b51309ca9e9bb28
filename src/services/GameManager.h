#pragma once
// The per-scene service object every scene has: it fixes the display settings, knows the main
// camera and shakes it, holds the shared materials (team colours, enemy flashes), tells which
// scene is running and offers small actions for controls (quit, tutorial, beep). One per scene,
// reached through instance() (set on creation, cleared on destruction); a second copy destroys
// itself.
//
// Scene numbers are build indices: 0 the start scene, 1 the lobby ("SelectCharacter"), 2 the
// tutorial, 3 and above the stages "Level1".."Level13" (stage number = index - 2).
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Engine;
class PlayerData;

class GameManager : public Behaviour {
public:
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 800;
    static constexpr int kTargetFrameRate = 60;
    static constexpr Vector3 kCamRestPosition{0, 0, -10};

    // Scene data: material names of the shared materials.
    std::string redMaterial;        // tiles of team 0
    std::string blueMaterial;       // tiles of team 1
    std::string defaulMaterial;     // default sprite material
    std::string pigAvengerPower;    // the pig boss's powered arm
    std::string defaultSpirte;      // the pig boss's normal arm
    std::string purpleMaterial;     // tiles of the enemy side
    std::string blackBearMaterial;  // rage stage of two monster kinds
    std::string darknessBeastMaterial;
    Vector3 initCamPosition{};   // the camera's resting place, kCamRestPosition from the first frame
    PlayerData* data = nullptr;  // this device's profile

    static GameManager* instance();
    // The active scene's build index (usable without a GameManager).
    static int SceneNumber(Engine& engine);

    int GetCurrentSceneNumber() const;
    // The main camera's transform, found when not yet known; null when the scene has none.
    Transform* GetMainCam();
    void CheckCameraIsAvailable();
    // Shakes the camera for 0.2 s around its resting place.
    void ShakeCamera(float intensity);
    // One step per frame: the camera at the resting place plus a random point of the unit sphere
    // times shakeAmount, until shakeDuration has passed; then back at the resting place. Several
    // shakes may overlap; each ends by putting the camera back.
    Routine CamShake(float shakeDuration, float shakeAmount);
    // Saves the profile, then asks the device to quit.
    void QuitGame();
    // Loads the scene with build index 0.
    void GoToTutorial();
    void BeepSound();

    // The profile's mute setting; false without a profile.
    bool ProfileMute() const;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<GameManager>& t);

private:
    ObjectId mainCam_ = 0;
};

// Registers GameManager.
void RegisterSceneServices();

}  // namespace kelvane
