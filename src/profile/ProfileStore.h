#pragma once
// The binding of a component's registered fields to the engine's save store.
//
// An entry is the component's non-reference fields as one JSON object, in declaration order.
// Loading reads every field it finds into the existing component and keeps the others. An entry
// that cannot be read completely (not JSON, not an object, or fields of the wrong type) is copied
// aside under "<key>.unreadable.<n>", the fields that can be read are still loaded, and the key is
// marked "repair pending": automatic saves leave the entry untouched until a deliberate save
// writes it (and clears the mark). When the store itself cannot be used (a folder that cannot be
// made, a file that is not a database, a lock held by another process) every call fails with a
// message and nothing is written until a later load of that key succeeds.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/EngineModule.h"

namespace kelvane {

class Behaviour;
class Engine;

namespace save {
class SaveStore;
}

// The engine's save store, opened on first use in EngineOptions::saveDir (or the user's data
// folder when that is empty).
class SaveStoreModule : public EngineModule {
public:
    explicit SaveStoreModule(Engine& engine);
    ~SaveStoreModule() override;

    save::SaveStore& store();
    // False when the store could not be opened; error() says why.
    bool isOpen();
    const std::string& error();

    // Per-key state kept for the life of the engine (every scene's profile shares it).
    enum class KeyState {
        Normal,
        RepairPending,  // an unreadable entry was kept aside; only a deliberate save writes
        Unavailable,    // the store could not be read for this key; nothing is written
    };
    KeyState state(std::string_view key) const;
    void SetState(std::string_view key, KeyState s);
    // The store's opening notice, once.
    std::string TakeNotice();

private:
    Engine& engine_;
    std::unique_ptr<save::SaveStore> store_;
    std::map<std::string, KeyState, std::less<>> states_;
    bool noticeTaken_ = false;
};

enum class SaveKind {
    Automatic,   // a save the game makes on its own (for example after a load)
    Deliberate,  // a save caused by the player's action; also ends a pending repair
};

struct ProfileSaveResult {
    enum class Status { Saved, HeldForRepair, Failed };
    Status status = Status::Saved;
    std::string message;
    bool ok() const { return status == Status::Saved; }
};

struct ProfileLoadResult {
    enum class Status {
        Missing,   // no entry under the key: nothing changed
        Ok,        // every field present was read
        Repaired,  // unreadable in whole or part: kept aside, readable fields loaded
        Error,     // the store could not be read: nothing changed
    };
    Status status = Status::Missing;
    bool wholeEntryUnreadable = false;   // Repaired: no field at all could be read
    std::vector<std::string> badFields;  // Repaired: fields present with a wrong type
    std::string asideKey;                // Repaired: where the original text was kept ("" if it could not be)
    std::string message;                 // Repaired / Error: technical detail
    // What the store had to do when it opened (a damaged file moved aside), given to the first
    // load of the engine only.
    std::string storeNotice;
};

class ProfileStore {
public:
    explicit ProfileStore(Engine& engine);

    // The component's saved form: its registered non-reference fields in declaration order.
    static nlohmann::ordered_json Fields(const Behaviour& b);

    ProfileSaveResult Save(std::string_view key, const Behaviour& b, SaveKind kind);
    bool HasKey(std::string_view key);
    ProfileLoadResult Load(std::string_view key, Behaviour& b);

    SaveStoreModule::KeyState state(std::string_view key) const;

    // What to tell the player about a load that was not clean, in Korean or in English.
    static std::string RepairMessage(const ProfileLoadResult& r, bool korean);
    // What to tell the player about the store's own notice ("" when there is none).
    static std::string StoreNoticeMessage(const ProfileLoadResult& r, bool korean);

private:
    std::string KeepAside(std::string_view key, const std::string& text);

    SaveStoreModule& module_;
};

}  // namespace kelvane
