#include "platform/network/NetworkRuntime.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <random>
#include <sys/stat.h>

#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/network/NetworkIdentity.h"

namespace kelvane {

namespace {

// Ticks of the serialization rate (10 a second by default).
constexpr int kUnchangedResendTicks = 10;
constexpr int kBarelyMovedTicks = 3;
// Largest move of a streamed vector, in its steps, that counts as barely moving (1/16 unit).
constexpr int32_t kBarelyMovedSteps = 8;
// Largest distance, in steps, between a moving position and where its receivers carry it on
// that counts as foreseen: the rounding of the streamed position and velocity, well below a
// pixel of the screen.
constexpr int32_t kForeseenSteps = 2;

// A section's length: seven bits a byte, low bits first.
void WriteSectionLength(std::vector<uint8_t>& out, size_t len) {
    while (len >= 0x80) {
        out.push_back(uint8_t(len | 0x80));
        len >>= 7;
    }
    out.push_back(uint8_t(len));
}

bool ReadSectionLength(std::span<const uint8_t> bytes, size_t& pos, size_t& len) {
    len = 0;
    for (int shift = 0; shift < 21; shift += 7) {
        if (pos >= bytes.size()) return false;
        const uint8_t b = bytes[pos++];
        len |= size_t(b & 0x7f) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

net::NetVec3 ToNet(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 FromNet(const net::NetVec3& v) { return {v.x, v.y, v.z}; }

std::filesystem::path IdentityPath(const std::string& dir, const std::string& userId, const char* extension) {
    std::string safe;
    for (char c : userId) safe += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return std::filesystem::path(dir.empty() ? "." : dir) / ("identity-" + safe + extension);
}

// The secret that binds this client's user id, kept in a file only its user can read.
std::string LoadOrCreateSecret(const std::string& dir, const std::string& userId) {
    std::filesystem::path path = IdentityPath(dir, userId, ".secret");
    {
        std::ifstream in(path);
        std::string s;
        if (in && std::getline(in, s) && s.size() >= 32) return s;
    }
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 64; ++i) s += hex[rd() % 16];
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    mode_t old = ::umask(077);
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << s << "\n";
    }
    ::umask(old);
    ::chmod(tmp.c_str(), 0600);
    std::filesystem::rename(tmp, path, ec);
    return s;
}

}  // namespace

NetworkRuntime::NetworkRuntime(Engine& engine) : engine_(engine) { client_.AddListener(this); }

NetworkRuntime::~NetworkRuntime() { client_.RemoveListener(this); }

bool NetworkRuntime::Connect(const std::string& userId, const std::string& nickname) {
    if (!transportFactory_) return false;
    auto transport = transportFactory_();
    if (!transport) return false;
    std::string secret = LoadOrCreateSecret(engine_.options().saveDir, userId);
    return client_.Connect(std::move(transport), settings_, userId, nickname, secret);
}

std::string NetworkRuntime::IdentitySecret(const std::string& userId) const {
    return LoadOrCreateSecret(engine_.options().saveDir, userId);
}

bool NetworkRuntime::HasBound(const std::string& userId) const {
    std::error_code ec;
    return std::filesystem::exists(IdentityPath(engine_.options().saveDir, userId, ".bound"), ec);
}

void NetworkRuntime::OnConnectedToMaster() {
    // Welcomed: the service holds this machine's secret for the id. Marked once, next to it.
    if (client_.UserId().empty() || HasBound(client_.UserId())) return;
    std::ofstream(IdentityPath(engine_.options().saveDir, client_.UserId(), ".bound")) << "bound\n";
}

void NetworkRuntime::SetTemplateSource(TemplateSource source, TemplateSink sink) {
    source_ = std::move(source);
    sink_ = std::move(sink);
}

ValueList NetworkRuntime::ToValues(const net::VariantList& list) {
    ValueList out;
    out.reserve(list.size());
    for (auto& v : list) {
        std::visit(
            [&](auto&& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, int32_t>) out.emplace_back(int(x));
                else if constexpr (std::is_same_v<T, net::NetVec2>) out.emplace_back(Vector2{x.x, x.y});
                else if constexpr (std::is_same_v<T, net::NetVec3>) out.emplace_back(Vector3{x.x, x.y, x.z});
                else out.emplace_back(x);
            },
            v);
    }
    return out;
}

net::VariantList NetworkRuntime::ToVariants(const ValueList& list) {
    net::VariantList out;
    out.reserve(list.size());
    for (auto& v : list) {
        std::visit(
            [&](auto&& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::monostate>) out.emplace_back(int32_t(0));
                else if constexpr (std::is_same_v<T, int>) out.emplace_back(int32_t(x));
                else if constexpr (std::is_same_v<T, Vector2>) out.emplace_back(net::NetVec2{x.x, x.y});
                else if constexpr (std::is_same_v<T, Vector3>) out.emplace_back(net::NetVec3{x.x, x.y, x.z});
                else out.emplace_back(x);
            },
            v);
    }
    return out;
}

GameObject* NetworkRuntime::Instantiate(const std::string& templateName, Vector3 position, Vector3 rotation,
                                        bool roomObject, const ValueList& data) {
    uint32_t view =
        client_.InstantiateObject(templateName, ToNet(position), ToNet(rotation), roomObject, ToVariants(data));
    return view ? FindByViewId(view) : nullptr;
}

bool NetworkRuntime::Destroy(GameObject* obj) {
    if (!obj) return false;
    auto* id = obj->GetComponent<NetworkIdentity>();
    if (!id || id->viewId() == 0) return false;
    return client_.DestroyObject(id->viewId());
}

GameObject* NetworkRuntime::FindByViewId(uint32_t viewId) const {
    auto it = byView_.find(viewId);
    return it == byView_.end() ? nullptr : engine_.FindObject(it->second);
}

void NetworkRuntime::OnLoadScene(const std::string&) { holding_ = true; }

void NetworkRuntime::ReleaseHeld() {
    holding_ = false;
    std::vector<Held> held = std::move(held_);
    held_.clear();
    for (Held& h : held) {
        switch (h.kind) {
            case Held::Kind::Created: OnObjectCreated(h.object); break;
            case Held::Kind::Destroyed: OnObjectDestroyed(h.viewId); break;
            case Held::Kind::Rpc: OnRpc(h.viewId, h.sender, h.name, h.args); break;
            case Held::Kind::Stream: OnStream(h.viewId, h.sender, h.bytes); break;
        }
    }
}

void NetworkRuntime::OnObjectCreated(const net::NetworkObjectInfo& info) {
    if (Holds()) {
        held_.push_back({Held::Kind::Created, info});
        return;
    }
    if (byView_.count(info.viewId)) return;
    Engine::Scope scope(engine_);
    Vector3 pos = FromNet(info.position), rot = FromNet(info.rotation);
    GameObject* g =
        source_ ? source_(info.templateName, pos, rot) : engine_.Instantiate(info.templateName, pos, rot, false);
    if (!g) {
        // Said once per template: a missing template is a content matter, not news each time.
        if (missingTemplates_.insert(info.templateName).second)
            std::fprintf(stderr, "kelvane: no template %s for network object %u (further ones not reported)\n",
                         info.templateName.c_str(), info.viewId);
        return;
    }
    auto* id = g->GetComponent<NetworkIdentity>();
    if (!id) id = g->AddComponent<NetworkIdentity>();
    id->viewId_ = info.viewId;
    id->owner_ = info.owner;
    id->template_ = info.templateName;
    id->data_ = ToValues(info.data);
    byView_[info.viewId] = g->id();
    g->SetActive(true);
}

void NetworkRuntime::OnObjectDestroyed(uint32_t viewId) {
    if (Holds()) {
        held_.push_back({Held::Kind::Destroyed, {}, viewId});
        return;
    }
    auto it = byView_.find(viewId);
    if (it == byView_.end()) return;
    GameObject* g = engine_.FindObject(it->second);
    byView_.erase(it);
    if (!g) return;
    if (auto* id = g->GetComponent<NetworkIdentity>()) id->viewId_ = 0;
    Engine::Scope scope(engine_);
    if (sink_) sink_(g);
    else engine_.Destroy(g);
}

void NetworkRuntime::OnPlayerEntered(const net::PlayerInfo&) {
    sent_.clear();  // the newcomer gets every object's state at the next tick
}

void NetworkRuntime::OnLeftRoom() {
    sent_.clear();
    holding_ = false;
    held_.clear();
    // Copies that outlived the room (their hooks already ran) no longer have a network id.
    for (auto& [view, objId] : byView_)
        if (GameObject* g = engine_.FindObject(objId))
            if (auto* id = g->GetComponent<NetworkIdentity>()) id->viewId_ = 0;
    byView_.clear();
}

void NetworkRuntime::RunCall(GameObject& g, const std::string& name, const ValueList& args, uint32_t sender) {
    Engine::Scope scope(engine_);
    uint32_t previous = currentSender_;
    currentSender_ = sender;
    auto& comps = g.components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Behaviour* b = comps[i].get();
        const TypeInfo* info = b->typeInfo();
        if (!info) continue;
        if (const CallHandler* h = info->FindCall(name)) (*h)(*b, args);
    }
    currentSender_ = previous;
}

void NetworkRuntime::SendCall(NetworkIdentity& id, const std::string& name, CallTarget target, const ValueList& args) {
    GameObject& g = id.gameObject();
    if (id.viewId() != 0 && client_.InRoom()) {
        net::RpcTarget t = target == CallTarget::All           ? net::RpcTarget::All
                           : target == CallTarget::AllBuffered ? net::RpcTarget::AllBuffered
                                                               : net::RpcTarget::Others;
        client_.SendRpc(id.viewId(), name, t, ToVariants(args));
    }
    if (target != CallTarget::Others) RunCall(g, name, args, client_.LocalActor());
}

void NetworkRuntime::OnRpc(uint32_t viewId, uint32_t sender, const std::string& name, const net::VariantList& args) {
    if (Holds()) {
        held_.push_back({Held::Kind::Rpc, {}, viewId, sender, name, args});
        return;
    }
    GameObject* g = FindByViewId(viewId);
    if (!g) return;
    RunCall(*g, name, ToValues(args), sender);
}

void NetworkRuntime::OnStream(uint32_t viewId, uint32_t sender, std::span<const uint8_t> bytes) {
    if (Holds()) {
        held_.push_back({Held::Kind::Stream, {}, viewId, sender, {}, {}, {bytes.begin(), bytes.end()}});
        return;
    }
    GameObject* g = FindByViewId(viewId);
    if (!g || !g->activeInHierarchy()) return;
    Engine::Scope scope(engine_);
    // One section per observed behaviour, in component order: each but the last with its length
    // in front, the last one the rest of the stream. An empty section is a behaviour its owner
    // has disabled: it has nothing to read.
    std::vector<NetworkBehaviour*> observed;
    for (auto& c : g->components())
        if (auto* nb = ComponentCast<NetworkBehaviour>(c.get()); nb && nb->Observed()) observed.push_back(nb);
    size_t pos = 0;
    for (size_t i = 0; i < observed.size(); ++i) {
        size_t len = bytes.size() - pos;
        if (i + 1 < observed.size() && (!ReadSectionLength(bytes, pos, len) || len > bytes.size() - pos)) return;
        if (len == 0) continue;
        NetworkStreamReader reader(bytes.subspan(pos, len));
        observed[i]->OnDeserialize(reader);
        pos += len;
    }
}

// An object's state goes out when it changed; an object that barely moved waits a few ticks.
// State that did not change goes out again a few ticks after the change, in case that update was
// lost, and then once a second only, for a member that lost both. A moving position (with its
// velocity) counts as unchanged while its receivers, who carry it on at the velocity, show it
// where it is: a projectile on a straight line is sent when it starts, once more, and then once a
// second. Streams are unreliable: the newest one received counts.
NetworkRuntime::Due NetworkRuntime::DueToSend(const SentStream& now, SentStream& before) const {
    ++before.ticksSince;
    if (now.sections.size() != before.sections.size()) return Due::Changed;
    if (before.ticksSince < now.minTicks) return Due::No;
    const Time& time = engine_.time();
    const float elapsed = float(time.fixedStepCount - before.sentAtStep) * time.fixedDeltaTime;
    const double rate = client_.SerializationRate();
    const float lookahead = rate > 0 ? float(1 / rate) : 0;
    int32_t drift = 0;
    bool moving = false;
    for (size_t i = 0; i < now.sections.size(); ++i) {
        const int32_t d = NetworkStreamWriter::Drift(now.sections[i], before.sections[i], elapsed, lookahead);
        if (d < 0) return Due::Changed;
        drift = std::max(drift, d);
        moving = moving || now.sections[i].HasMoving();
    }
    if (drift > kBarelyMovedSteps) return Due::Changed;
    if (drift == 0 || (moving && drift <= kForeseenSteps)) {
        const int wait = before.refreshed ? kUnchangedResendTicks : kBarelyMovedTicks;
        return before.ticksSince >= wait ? Due::Refresh : Due::No;
    }
    return before.ticksSince >= kBarelyMovedTicks ? Due::Changed : Due::No;
}

void NetworkRuntime::WriteStreams() {
    std::unordered_map<uint32_t, SentStream> kept;  // objects gone or no longer ours drop out
    kept.reserve(sent_.size());
    std::vector<uint8_t> out;
    for (uint32_t view : client_.ObjectIds()) {
        if (!client_.IsMine(view)) continue;
        GameObject* g = FindByViewId(view);
        if (!g || !g->activeInHierarchy()) continue;
        SentStream now;
        bool enabled = false;
        for (auto& c : g->components()) {
            auto* nb = ComponentCast<NetworkBehaviour>(c.get());
            if (!nb || !nb->Observed()) continue;
            NetworkStreamWriter& w = now.sections.emplace_back();
            if (!nb->enabled()) continue;
            nb->OnSerialize(w);
            now.minTicks = std::max(now.minTicks, nb->StreamTicks());
            enabled = true;
        }
        if (!enabled) continue;
        auto before = sent_.find(view);
        const Due due = before == sent_.end() ? Due::Changed : DueToSend(now, before->second);
        if (due == Due::No) {
            kept.emplace(view, std::move(before->second));
            continue;
        }
        now.refreshed = due == Due::Refresh;
        out.clear();
        for (size_t i = 0; i < now.sections.size(); ++i) {
            const std::vector<uint8_t>& b = now.sections[i].bytes();
            const size_t len = std::min(b.size(), net::kMaxStreamBytes);
            if (i + 1 < now.sections.size()) WriteSectionLength(out, len);
            out.insert(out.end(), b.begin(), b.begin() + long(len));
        }
        client_.SendStream(view, out);
        now.sentAtStep = engine_.time().fixedStepCount;
        kept.emplace(view, std::move(now));
    }
    sent_ = std::move(kept);
}

void NetworkRuntime::NetworkReceive() {
    if (holding_) ReleaseHeld();
    dispatching_ = true;
    client_.DispatchIncoming(engine_.time().unscaledTime);
    dispatching_ = false;
}

void NetworkRuntime::NetworkSend() {
    double now = engine_.time().unscaledTime;
    // States are written only in a frame that sends them. Written earlier they would wait for the
    // flush behind anything reliable queued meanwhile, which goes out first: the removal of an
    // object would then reach the room ahead of the object's last state.
    if (client_.InRoom() && client_.FlushDue(now) && client_.TakeSerializationTick(now)) {
        Engine::Scope scope(engine_);
        WriteStreams();
    }
    client_.SendOutgoing(now);
}

void NetworkRuntime::ObjectDestroyed(GameObject& g) {
    auto* id = g.GetComponent<NetworkIdentity>();
    if (id && id->viewId() != 0) byView_.erase(id->viewId());
}

// ---- identity and behaviour -----------------------------------------------------------------

bool NetworkIdentity::IsMine() const {
    if (viewId_ == 0) return true;
    auto* rt = engine().Find<NetworkRuntime>();
    return rt ? rt->client().IsMine(viewId_) : true;
}

void NetworkIdentity::OnDestroy() {}

NetworkIdentity* NetworkBehaviour::identity() const {
    if (identityId_ != 0)
        if (Behaviour* kept = engine().FindComponent(identityId_)) return static_cast<NetworkIdentity*>(kept);
    NetworkIdentity* id = gameObject().GetComponent<NetworkIdentity>();
    identityId_ = id ? id->id() : 0;
    return id;
}

bool NetworkBehaviour::IsMine() const {
    NetworkIdentity* id = identity();
    return id ? id->IsMine() : true;
}

uint32_t NetworkBehaviour::viewId() const {
    NetworkIdentity* id = identity();
    return id ? id->viewId() : 0;
}

void NetworkBehaviour::CallRpc(const std::string& name, CallTarget target, ValueList args) {
    NetworkIdentity* id = identity();
    if (!id) {  // not a network object: a local call
        if (target == CallTarget::Others) return;
        for (auto& c : gameObject().components())
            if (c->typeInfo())
                if (const CallHandler* h = c->typeInfo()->FindCall(name)) (*h)(*c, args);
        return;
    }
    engine().Get<NetworkRuntime>().SendCall(*id, name, target, args);
}

}  // namespace kelvane
