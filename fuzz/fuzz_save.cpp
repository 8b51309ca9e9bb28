// Fuzz target for saved entries: whatever text a save file holds, Load reports it as an object
// (which saves back unchanged) or keeps it aside untouched, and never crashes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/save/SaveStore.h"

int FuzzSave(const uint8_t* data, size_t size) {
    using kelvane::save::LoadResult;
    const std::string text(reinterpret_cast<const char*>(data), size);
    kelvane::save::SaveStore store = kelvane::save::SaveStore::InMemory();
    if (!store.SaveText("data", text)) return 0;
    LoadResult r = store.Load("data");
    if (r.status == LoadResult::Status::Ok) {
        if (!r.object.is_object()) __builtin_trap();
        if (!store.Save("data", r.object)) __builtin_trap();
        LoadResult again = store.Load("data");
        if (!again.ok()) __builtin_trap();
        // Strings that are not UTF-8 cannot come from the parser, so the object survives as is.
        if (again.object != r.object) __builtin_trap();
    } else if (r.status == LoadResult::Status::Unreadable) {
        if (store.LoadText("data") != text || store.LoadText(r.asideKey) != text) __builtin_trap();
    } else {
        __builtin_trap();
    }
    return 0;
}

#ifdef KELVANE_LIBFUZZER_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzSave(data, size); }
#endif
