/*
 * Moves a component's reflected fields to and from the save store as JSON text, and guards entries
 * that could not be read properly. Load sets a state for the key, and Save obeys it: Unavailable
 * refuses every save, RepairPending lets only a deliberate one through, Normal lets both through.
 * The states live in SaveStoreModule, one per engine, so the short-lived ProfileStore objects made
 * for each load or save share them. Damaged text is copied under another key where possible, and
 * two functions word the messages for the player.
 */
#include "profile/ProfileStore.h"

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/save/SaveStore.h"

namespace kelvane {

namespace {
// Bounds the search for a free name in KeepAside.
constexpr int kMaxAsideCopies = 1000;
}

SaveStoreModule::SaveStoreModule(Engine& engine) : engine_(engine) {}

SaveStoreModule::~SaveStoreModule() = default;

// Opened on first use, in the configured directory or, when none is set, the default one. The
// other accessors go through here, so even isOpen() and error() create the store.
save::SaveStore& SaveStoreModule::store() {
    if (!store_) {
        const std::string& dir = engine_.options().saveDir;
        store_ = std::make_unique<save::SaveStore>(dir.empty() ? save::DefaultDataDir() : dir);
    }
    return *store_;
}

bool SaveStoreModule::isOpen() { return store().IsOpen(); }

const std::string& SaveStoreModule::error() { return store().lastError(); }

// Only exceptional states are kept in the map; a key without an entry is Normal, and SetState
// erases the entry to return to it.
SaveStoreModule::KeyState SaveStoreModule::state(std::string_view key) const {
    auto it = states_.find(key);
    return it == states_.end() ? KeyState::Normal : it->second;
}

void SaveStoreModule::SetState(std::string_view key, KeyState s) {
    if (s == KeyState::Normal) {
        auto it = states_.find(key);
        if (it != states_.end()) states_.erase(it);
        return;
    }
    states_[std::string(key)] = s;
}

// Gives the notice to the first caller and an empty string afterwards, so the player is told once
// per engine even though a profile loads in each scene.
std::string SaveStoreModule::TakeNotice() {
    if (noticeTaken_) return {};
    noticeTaken_ = true;
    return store().notice();
}

ProfileStore::ProfileStore(Engine& engine) : module_(engine.Get<SaveStoreModule>()) {}

nlohmann::ordered_json ProfileStore::Fields(const Behaviour& b) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    SaveFields(b, out);
    return out;
}

SaveStoreModule::KeyState ProfileStore::state(std::string_view key) const { return module_.state(key); }

// Checks the key's state before touching the store, so a refused save leaves the stored text as it
// is. The result tells a refusal or write error (Failed) from a save merely put off
// (HeldForRepair).
ProfileSaveResult ProfileStore::Save(std::string_view key, const Behaviour& b, SaveKind kind) {
    ProfileSaveResult r;
    switch (module_.state(key)) {
        case SaveStoreModule::KeyState::Unavailable:
            r.status = ProfileSaveResult::Status::Failed;
            r.message = "the saved entry \"" + std::string(key) + "\" could not be read, so it is not overwritten";
            return r;
        case SaveStoreModule::KeyState::RepairPending:
            if (kind == SaveKind::Automatic) {
                r.status = ProfileSaveResult::Status::HeldForRepair;
                r.message = "the saved entry \"" + std::string(key) + "\" waits for a deliberate save";
                return r;
            }
            break;
        case SaveStoreModule::KeyState::Normal: break;
    }
    // The text is written compactly, and invalid UTF-8 in a string such as the nickname is
    // replaced, where the library's default handling would throw out of Save.
    save::SaveStore& store = module_.store();
    // The ordered form keeps declaration order in the stored text.
    const std::string text = Fields(b).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // A failed write leaves the key's state alone, so an entry waiting for repair goes on waiting.
    if (!store.SaveText(key, text)) {
        r.status = ProfileSaveResult::Status::Failed;
        r.message = store.lastError();
        return r;
    }
    // A deliberate save that succeeds ends the repair; from here on automatic saves are written
    // again.
    module_.SetState(key, SaveStoreModule::KeyState::Normal);
    return r;
}

bool ProfileStore::HasKey(std::string_view key) { return module_.store().HasKey(key); }

// Stores a copy under the first free name, for the key "data" beginning with "data.unreadable.1".
// If that name holds other text, the next number is tried, so no earlier copy is overwritten. An
// empty result means that no copy was kept.
std::string ProfileStore::KeepAside(std::string_view key, const std::string& text) {
    save::SaveStore& store = module_.store();
    const std::string prefix = std::string(key) + ".unreadable.";
    for (int n = 1; n <= kMaxAsideCopies; ++n) {
        const std::string candidate = prefix + std::to_string(n);
        auto existing = store.LoadText(candidate);
        if (!existing) {
            // No text can mean a free name or a failed read. With an error set the name may be in
            // use, so nothing is written to it.
            if (!store.lastError().empty()) return {};
            return store.SaveText(candidate, text) ? candidate : std::string();
        }
        // PlayerData::Load reads a damaged entry twice, and this match makes the second pass reuse
        // the first copy.
        if (*existing == text) return candidate;  // kept by an earlier load already
    }
    return {};
}

// Fills the component and records in the module how later saves must treat the key. Missing, Error
// and Unreadable return before LoadFields, so the component keeps the values it had.
ProfileLoadResult ProfileStore::Load(std::string_view key, Behaviour& b) {
    ProfileLoadResult r;
    save::SaveStore& store = module_.store();
    save::LoadResult loaded = store.Load(key);
    r.storeNotice = module_.TakeNotice();
    switch (loaded.status) {
        case save::LoadResult::Status::Missing:
            r.status = ProfileLoadResult::Status::Missing;
            // With no entry there is nothing left to protect from an overwrite, so an earlier
            // Unavailable ends. RepairPending stays until a deliberate save.
            if (module_.state(key) == SaveStoreModule::KeyState::Unavailable)
                module_.SetState(key, SaveStoreModule::KeyState::Normal);
            return r;
        case save::LoadResult::Status::Error:
            r.status = ProfileLoadResult::Status::Error;
            r.message = loaded.message.empty() ? store.lastError() : loaded.message;
            // Blocks both kinds of save, since the entry may be intact though it could not be read
            // just now. A later load that gets through changes the state.
            module_.SetState(key, SaveStoreModule::KeyState::Unavailable);
            return r;
        case save::LoadResult::Status::Unreadable:
            r.status = ProfileLoadResult::Status::Repaired;
            r.wholeEntryUnreadable = true;
            r.asideKey = loaded.asideKey;
            r.message = loaded.message;
            module_.SetState(key, SaveStoreModule::KeyState::RepairPending);
            return r;
        case save::LoadResult::Status::Ok: break;
    }
    // Returns the names of the fields with the wrong type; the readable ones are already in the
    // component by then.
    r.badFields = LoadFields(b, loaded.object);
    if (r.badFields.empty()) {
        r.status = ProfileLoadResult::Status::Ok;
        // A clean entry (for example one the player fixed by hand) ends an earlier repair.
        module_.SetState(key, SaveStoreModule::KeyState::Normal);
        return r;
    }
    r.status = ProfileLoadResult::Status::Repaired;
    // The raw text is copied, not the loaded object, so the wrong-typed values survive the save
    // that later replaces the entry.
    if (auto text = store.LoadText(key)) r.asideKey = KeepAside(key, *text);
    r.message = "fields of the wrong type:";
    for (const std::string& f : r.badFields) r.message += " " + f;
    if (r.asideKey.empty()) r.message += "; the entry could not be copied aside: " + store.lastError();
    module_.SetState(key, SaveStoreModule::KeyState::RepairPending);
    return r;
}

// Gives an empty string for Ok and Missing, where there is nothing to report. The Error text asks
// for a restart because Save refuses the key while it is Unavailable.
std::string ProfileStore::RepairMessage(const ProfileLoadResult& r, bool korean) {
    using S = ProfileLoadResult::Status;
    if (r.status == S::Error) {
        return korean ? "저장된 데이터를 열 수 없습니다. 게임을 다시 시작해 주세요. 그때까지 진행 상황은 저장되지 "
                        "않습니다.\n(" +
                            r.message + ")"
                      : "The saved data cannot be opened. Please restart the game; until then your progress is not "
                        "saved.\n(" +
                            r.message + ")";
    }
    if (r.status != S::Repaired) return {};
    // Stays empty when no copy was made, so the message never names a copy that does not exist.
    std::string kept;
    if (!r.asideKey.empty())
        kept = korean ? " 원본은 \"" + r.asideKey + "\"(으)로 보관했습니다."
                      : " The original was kept as \"" + r.asideKey + "\".";
    if (r.wholeEntryUnreadable) {
        return korean ? "저장된 데이터를 읽을 수 없어 새 프로필로 시작합니다." + kept +
                            " 다음에 직접 저장할 때까지 저장된 데이터는 덮어쓰지 않습니다."
                      : "The saved data could not be read, so a new profile was started." + kept +
                            " The saved data is not overwritten until you next save on purpose.";
    }
    return korean ? "저장된 데이터 일부를 읽을 수 없어 읽을 수 있는 값만 불러왔습니다." + kept +
                        " 다음에 직접 저장할 때까지 저장된 데이터는 덮어쓰지 않습니다."
                  : "Part of the saved data could not be read; the readable values were loaded." + kept +
                        " The saved data is not overwritten until you next save on purpose.";
}

// Concerns the save file as a whole, while RepairMessage concerns one entry; a single load can
// produce both.
std::string ProfileStore::StoreNoticeMessage(const ProfileLoadResult& r, bool korean) {
    if (r.storeNotice.empty()) return {};
    return korean ? "저장 파일이 손상되어 따로 옮겨 두고 새 저장 파일을 시작했습니다. 읽을 수 있는 데이터는 "
                    "옮겨 왔습니다.\n(" +
                        r.storeNotice + ")"
                  : "The save file was damaged, so it was moved aside and a new one was started with the data "
                    "that could still be read.\n(" +
                        r.storeNotice + ")";
}

}  // namespace kelvane
