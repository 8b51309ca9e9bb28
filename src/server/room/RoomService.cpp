#include "server/room/RoomService.h"

#include <algorithm>
#include <string>

namespace kelvane::server {

using namespace kelvane::net;

struct RoomService::Member {
    PeerId peer = 0;  // the connection holding the seat; meaningless while away
    uint32_t actor = 0;
    std::string userId, nickname;  // the identity the seat belongs to
    PropertyMap props;
    size_t propBytes = 0;  // charged to the room's budget
    bool away = false;     // the connection was lost; the seat waits until heldUntil
    double heldUntil = 0;
};

struct RoomService::Object {
    ObjectCreatedMsg created;  // template, owner, pose and data as announced
    uint64_t order = 0;
    uint32_t lastWriter = 0;     // actor whose stream was forwarded last
    uint32_t lastWriterSeq = 0;  // that writer's newest sequence number
    uint32_t outSeq = 0;         // sequence numbers stamped on forwarded streams
    size_t bytes = 0;            // charged to the room's budget
};

struct RoomService::Room {
    std::string name;
    RoomOptions options;
    uint64_t seq = 0;
    uint32_t nextActor = 1;
    uint32_t master = 0;
    std::map<uint32_t, Member> members;  // by actor
    std::string scene;
    std::unordered_map<uint32_t, Object> objects;
    std::map<uint64_t, uint32_t> objectOrder;  // creation order -> view id
    struct Buffered {
        uint32_t viewId;
        std::string name;
        uint32_t sender;
        std::vector<uint8_t> args;  // encoded argument list
        size_t bytes;               // charged to the room's budget
    };
    std::map<uint64_t, Buffered> buffered;                               // in send order
    std::map<std::pair<uint32_t, std::string>, uint64_t> bufferedIndex;  // newest per object and name
    uint64_t nextOrder = 1;
    size_t bytes = 0;  // room state charged to the budgets

    uint8_t MaxPlayers() const { return options.maxPlayers; }
    bool CanControl(const Object& o, uint32_t actor) const {
        return o.created.owner == actor || (o.created.owner == 0 && actor == master);
    }
};

struct RoomService::Peer {
    PeerId id = 0;
    double connectedAt = 0;
    bool authenticated = false;
    bool dropped = false;
    // When the first message now queued on each channel was queued; negative: none queued.
    double streamsSince = -1, reliableSince = -1;
    std::string userId, nickname;
    bool inLobby = false;
    std::string room;  // empty when in no room
    uint32_t actor = 0;
    double tokens = 0, lastRefill = 0;
    int bad = 0;
    uint32_t address = 0;
    // Refusals: the last log line per cause and the refusals since; the count in this second.
    struct RefusalLog {
        double at = -1e9;
        uint64_t since = 0;
    };
    std::unordered_map<std::string, RefusalLog> refusalLogs;
    double refusalSecond = 0;
    int refusalsThisSecond = 0;
    std::unordered_map<uint32_t, std::string> namesIn;
    std::unordered_map<std::string, uint32_t> namesOut;
    DatagramPacker reliable, unreliable;
    Peer(size_t pack) : reliable(pack), unreliable(pack) {}
};

namespace {

bool ValidIdText(const std::string& s, size_t maxLen) {
    if (s.empty() || s.size() > maxLen) return false;
    for (unsigned char c : s)
        if (c <= 0x20 || c >= 0x7F) return false;
    return true;
}

bool ValidText(const std::string& s, size_t maxLen) {
    if (s.size() > maxLen) return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

uint32_t ActorOfView(uint32_t viewId) { return viewId / kViewIdsPerActor; }

// What one entry costs in memory, roughly: its encoded payload plus the containers around it.
constexpr size_t kEntryOverhead = 128;

size_t ObjectBytes(const ObjectCreatedMsg& m) {
    std::vector<uint8_t> scratch;
    WireWriter w(scratch);
    WriteVariantList(w, m.data);
    return kEntryOverhead + sizeof(ObjectCreatedMsg) + m.templateName.size() + scratch.size();
}

size_t PropertyBytes(const PropertyMap& props) {
    std::vector<uint8_t> scratch;
    WireWriter w(scratch);
    WritePropertyMap(w, props);
    return scratch.size() + props.size() * kEntryOverhead;
}

}  // namespace

RoomService::RoomService(RoomServiceConfig config, IdentityRegistry* identities, RoomDirectory* directory,
                         int worker)
    : config_(std::move(config)),
      identities_(identities),
      directory_(directory),
      worker_(worker),
      newIdentities_(config_.newIdentityBurst, config_.newIdentitiesPerSecond) {
    if (!identities_) {
        ownIdentities_ = std::make_unique<IdentityRegistry>();
        identities_ = ownIdentities_.get();
    }
    if (config_.maxMembersPerRoom == 0) config_.maxMembersPerRoom = 1;
}

RoomService::~RoomService() = default;

size_t RoomService::PeerCount() const { return peers_.size(); }

RoomService::Peer* RoomService::FindPeer(PeerId id) {
    auto it = peers_.find(id);
    return it == peers_.end() || it->second->dropped ? nullptr : it->second.get();
}

template <typename Msg>
void RoomService::Send(Peer& p, MsgType type, const Msg& m, Channel ch) {
    if (p.dropped) return;
    (ch == Channel::Reliable ? p.reliable : p.unreliable).Add(type, m);
    MarkDirty(p, ch);
}

void RoomService::MarkDirty(Peer& p, Channel ch) {
    const bool reliable = ch == Channel::Reliable;
    double& since = reliable ? p.reliableSince : p.streamsSince;
    if (since >= 0) return;
    since = now_;
    const double hold = reliable ? config_.holdReliable : config_.holdStreams;
    (reliable ? dueReliable_ : dueStreams_).push_back({hold > 0 ? now_ + hold : -1, now_, p.id});
}

template <typename Msg>
void RoomService::Broadcast(Room& room, MsgType type, const Msg& m, PeerId exclude, Channel ch) {
    // Encoded once, copied into each member's datagram.
    encoded_.clear();
    WireWriter w(encoded_);
    Encode(w, m);
    for (auto& [actor, member] : room.members) {
        if (member.away || member.peer == exclude) continue;
        Peer* to = FindPeer(member.peer);
        if (!to) continue;
        (ch == Channel::Reliable ? to->reliable : to->unreliable).AddRaw(type, encoded_);
        MarkDirty(*to, ch);
    }
}

void RoomService::Refuse(uint64_t& counter, Peer& p, std::string_view what) {
    ++counter;
    if (now_ - p.refusalSecond >= 1) {
        p.refusalSecond = now_;
        p.refusalsThisSecond = 0;
    }
    ++p.refusalsThisSecond;
    // One line per cause per second, counting the refusals it stands for.
    auto& entry = p.refusalLogs[std::string(what)];
    ++entry.since;
    if (now_ - entry.at >= 1) {
        if (log)
            log("refused " + std::string(what) + " from peer " + std::to_string(p.id) + " (actor " +
                std::to_string(p.actor) + ")" +
                (entry.since > 1 ? ", " + std::to_string(entry.since) + " times since the last report" : ""));
        entry.at = now_;
        entry.since = 0;
    } else {
        ++stats_.logLinesSuppressed;
    }
    if (p.refusalsThisSecond > config_.maxRefusalsPerSecond) Drop(p, DisconnectCause::TooManyRefusals);
}

bool RoomService::Charge(Room& room, size_t bytes) {
    if (room.bytes + bytes > config_.maxRoomBytes) return false;
    // The global budget is the server's: shared with the other workers when there are some.
    if (directory_ ? !directory_->ChargeBytes(bytes) : roomBytes_ + bytes > config_.maxTotalRoomBytes) return false;
    room.bytes += bytes;
    roomBytes_ += bytes;
    return true;
}

void RoomService::Release(Room& room, size_t bytes) {
    bytes = std::min(bytes, room.bytes);
    room.bytes -= bytes;
    roomBytes_ -= std::min(bytes, roomBytes_);
    if (directory_) directory_->ReleaseBytes(bytes);
}

bool RoomService::AdmitPeer() {
    if (directory_ ? !directory_->TakePeer() : authenticated_ >= config_.maxPeers) return false;
    ++authenticated_;
    return true;
}

void RoomService::ReleasePeer(Peer& p) {
    if (!p.authenticated) return;
    --authenticated_;
    if (!directory_) return;
    directory_->ReleasePeer();
    directory_->UserOnline(p.userId, -1);
}

void RoomService::SendDatagrams(Peer& p, bool reliableLast) {
    stats_.messagesOut += p.reliable.MessageCount() + p.unreliable.MessageCount();
    p.streamsSince = p.reliableSince = -1;
    auto send = [&](DatagramPacker& packer, Channel ch) {
        packer.Drain([&](std::span<const uint8_t> d) {
            ++stats_.datagramsOut;
            stats_.bytesOut += d.size();
            if (sink_) sink_->SendBytes(p.id, ch, d);
        });
    };
    if (!reliableLast) send(p.reliable, Channel::Reliable);
    send(p.unreliable, Channel::Unreliable);
    if (reliableLast) send(p.reliable, Channel::Reliable);
}

void RoomService::OnConnect(PeerId id, double now, uint32_t address) {
    auto p = std::make_unique<Peer>(config_.packDatagramBytes);
    p->id = id;
    p->address = address;
    p->connectedAt = now;
    p->tokens = config_.messageBurst;
    p->lastRefill = now;
    peers_[id] = std::move(p);
    helloDeadlines_.emplace(now, id);
}

void RoomService::OnDisconnect(PeerId id, DisconnectCause cause) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    Peer& p = *it->second;
    if (!p.dropped) {
        const bool lost = cause == DisconnectCause::ConnectionLost;
        if (log)
            log("disconnected peer " + std::to_string(p.id) + (lost ? ": connection lost" : ": connection closed"));
        // A player who quit leaves; one whose link died may come back.
        if (lost && config_.rejoinGrace > 0 && MemberOf(p)) HoldSeat(p);
        else RemoveMember(p);
        ReleasePeer(p);
    }
    peers_.erase(it);
    // A peer may still be listed as due; Flush skips peers it cannot find.
}

void RoomService::Drop(Peer& p, DisconnectCause cause) {
    if (p.dropped) return;
    Send(p, MsgType::Refused, RefusedMsg{cause});
    // Hand over what is queued (ending with the cause) before the connection closes.
    SendDatagrams(p, true);
    RemoveMember(p);
    ReleasePeer(p);
    p.dropped = true;
    ++stats_.droppedPeers;
    if (log) log("dropped peer " + std::to_string(p.id) + ": " + ToString(cause));
    if (sink_) sink_->DropPeer(p.id, cause);
    dropped_.push_back(p.id);
}

void RoomService::ReapDropped() {
    for (PeerId id : dropped_) peers_.erase(id);
    dropped_.clear();
}

void RoomService::OnData(PeerId id, std::span<const uint8_t> datagram, Channel channel, double now) {
    Peer* p = FindPeer(id);
    if (!p) return;
    now_ = now;
    ++stats_.datagramsIn;
    stats_.bytesIn += datagram.size();
    if (datagram.size() > config_.maxDatagramBytes) {
        Drop(*p, DisconnectCause::MessageTooLarge);
        ReapDropped();
        return;
    }
    p->tokens = std::min(config_.messageBurst, p->tokens + (now - p->lastRefill) * config_.maxMessagesPerSecond);
    p->lastRefill = now;
    bool malformed = false;
    bool framed = ForEachMessage(datagram, config_.maxDatagramBytes, [&](MsgType type, WireReader& r) {
        ++stats_.messagesIn;
        if (r.Remaining() > config_.maxMessageBytes) {
            Drop(*p, DisconnectCause::MessageTooLarge);
            return false;
        }
        p->tokens -= 1;
        if (p->tokens < 0) {
            Drop(*p, DisconnectCause::RateLimit);
            return false;
        }
        if (!HandleMessage(*p, type, r, channel)) {
            malformed = true;
            return false;
        }
        return !p->dropped;
    });
    // What came before a fault has been applied; the rest of the datagram is ignored.
    if (!p->dropped && (!framed || malformed)) {
        ++stats_.badDatagrams;
        if (++p->bad > config_.maxBadDatagrams) Drop(*p, DisconnectCause::BadPackets);
    }
    ReapDropped();
}

void RoomService::Update(double now) {
    now_ = now;
    // New bindings reach the disk in batches, off the path of each hello.
    if (identities_->Pending() > 0 && now - identitiesFlushedAt_ >= config_.identityFlushInterval) {
        identitiesFlushedAt_ = now;
        if (!identities_->Flush() && log) log("cannot write identity bindings: " + identities_->LastError());
    }
    while (!helloDeadlines_.empty() && now - helloDeadlines_.top().first > config_.helloTimeout) {
        const auto [connectedAt, id] = helloDeadlines_.top();
        helloDeadlines_.pop();
        Peer* p = FindPeer(id);
        // The time tells a later connection that reuses the id from the one this entry was for.
        if (p && !p->authenticated && p->connectedAt == connectedAt) Drop(*p, DisconnectCause::HelloTimeout);
    }
    ReapDropped();
    ExpireSeats();
    Flush();
}

void RoomService::Flush() {
    auto sendDue = [this](std::deque<Due>& due, double Peer::*since) {
        while (!due.empty() && due.front().at <= now_) {
            const Due d = due.front();
            due.pop_front();
            Peer* p = FindPeer(d.peer);
            // Sent already (with the other channel's share, say), or gone.
            if (!p || p->*since != d.queued) continue;
            SendDatagrams(*p, false);
        }
    };
    sendDue(dueReliable_, &Peer::reliableSince);
    sendDue(dueStreams_, &Peer::streamsSince);
}

double RoomService::FlushDueAt() const {
    double at = -1;
    for (const std::deque<Due>* due : {&dueReliable_, &dueStreams_})
        if (!due->empty() && (at < 0 || due->front().at < at)) at = std::max(due->front().at, 0.0);
    return at;
}

void RoomService::Shutdown() {
    for (auto& [id, p] : peers_)
        if (!p->dropped) Drop(*p, DisconnectCause::ServerShutdown);
    ReapDropped();
    identities_->Flush();
}

RoomService::Room* RoomService::RoomOf(const Peer& p) {
    if (p.room.empty()) return nullptr;
    auto it = rooms_.find(p.room);
    return it == rooms_.end() ? nullptr : it->second.get();
}

RoomService::Member* RoomService::MemberOf(const Peer& p) {
    Room* room = RoomOf(p);
    if (!room) return nullptr;
    auto it = room->members.find(p.actor);
    return it == room->members.end() ? nullptr : &it->second;
}

// Returns false when the payload did not decode (the datagram then counts as bad) or the peer
// was dropped.
bool RoomService::HandleMessage(Peer& p, MsgType type, WireReader& r, Channel channel) {
    if (!p.authenticated) {
        if (type != MsgType::Hello || channel != Channel::Reliable) return false;
        return HandleHello(p, r);
    }
    // Only streams may travel unreliably.
    if (channel == Channel::Unreliable && type != MsgType::Stream) return false;
    switch (type) {
        case MsgType::JoinLobby: return Decoded<EmptyMsg>(r, [&](EmptyMsg&) { OnJoinLobby(p); });
        case MsgType::CreateRoom: return Decoded<CreateRoomMsg>(r, [&](CreateRoomMsg& m) { OnCreateRoom(p, m); });
        case MsgType::JoinRoom: return Decoded<JoinRoomMsg>(r, [&](JoinRoomMsg& m) { OnJoinRoom(p, m); });
        case MsgType::JoinRandom: return Decoded<JoinRandomMsg>(r, [&](JoinRandomMsg& m) { OnJoinRandom(p, m); });
        case MsgType::LeaveRoom: return Decoded<EmptyMsg>(r, [&](EmptyMsg&) { OnLeaveRoom(p); });
        case MsgType::RejoinRoom: return Decoded<RejoinRoomMsg>(r, [&](RejoinRoomMsg& m) { OnRejoinRoom(p, m); });
        case MsgType::SetMaster: return Decoded<ActorMsg>(r, [&](ActorMsg& m) { OnSetMaster(p, m); });
        case MsgType::SetRoomFlags: return Decoded<RoomFlagsMsg>(r, [&](RoomFlagsMsg& m) { OnSetRoomFlags(p, m); });
        case MsgType::SetProperties: return Decoded<PropertiesMsg>(r, [&](PropertiesMsg& m) { OnSetProperties(p, m); });
        case MsgType::FindFriends: return Decoded<FindFriendsMsg>(r, [&](FindFriendsMsg& m) { OnFindFriends(p, m); });
        case MsgType::LoadScene: return Decoded<SceneMsg>(r, [&](SceneMsg& m) { OnLoadScene(p, m); });
        case MsgType::Instantiate: return Decoded<InstantiateMsg>(r, [&](InstantiateMsg& m) { OnInstantiate(p, m); });
        case MsgType::Destroy: return Decoded<ViewMsg>(r, [&](ViewMsg& m) { OnDestroy(p, m.viewId); });
        case MsgType::NameDef: return Decoded<NameDefMsg>(r, [&](NameDefMsg& m) { return OnNameDef(p, m); });
        case MsgType::Rpc: return Decoded<RpcMsg>(r, [&](RpcMsg& m) { return OnRpc(p, m); });
        case MsgType::Stream: return Decoded<StreamMsg>(r, [&](StreamMsg& m) { OnStream(p, m); });
        case MsgType::Ping: return Decoded<PingMsg>(r, [&](PingMsg& m) { Send(p, MsgType::Pong, m); });
        default: return false;
    }
}

void RoomService::OnJoinLobby(Peer& p) {
    if (!p.room.empty()) return Refuse(stats_.refusedRoomOp, p, "lobby join while in a room");
    p.inLobby = true;
    Send(p, MsgType::JoinedLobby, EmptyMsg{});
}

void RoomService::OnCreateRoom(Peer& p, CreateRoomMsg& m) {
    HandleJoin(p, JoinOp::Create, m.name, m.options, m.nickname, std::move(m.props));
}

void RoomService::OnJoinRoom(Peer& p, JoinRoomMsg& m) {
    HandleJoin(p, m.createIfAbsent ? JoinOp::JoinOrCreate : JoinOp::Join, m.name, m.options, m.nickname,
               std::move(m.props));
}

void RoomService::OnJoinRandom(Peer& p, JoinRandomMsg& m) {
    HandleJoin(p, JoinOp::Random, {}, {}, m.nickname, std::move(m.props));
}

void RoomService::OnLeaveRoom(Peer& p) {
    RemoveMember(p);
    Send(p, MsgType::LeftRoom, EmptyMsg{});
}

void RoomService::OnSetMaster(Peer& p, const ActorMsg& m) {
    Room* room = RoomOf(p);
    auto to = room ? room->members.find(m.actor) : decltype(room->members)::iterator{};
    if (!room || room->master != p.actor || to == room->members.end() || to->second.away)
        return Refuse(stats_.refusedRoomOp, p, "master hand-over");
    room->master = m.actor;
    Broadcast(*room, MsgType::MasterSwitched, m, 0);
}

void RoomService::OnSetRoomFlags(Peer& p, const RoomFlagsMsg& m) {
    Room* room = RoomOf(p);
    if (!room || room->master != p.actor) return Refuse(stats_.refusedRoomOp, p, "room flags");
    room->options.open = m.open;
    room->options.visible = m.visible;
    ReportRoom(*room);
    Broadcast(*room, MsgType::RoomFlags, m, 0);
}

void RoomService::OnSetProperties(Peer& p, PropertiesMsg& m) {
    Member* member = MemberOf(p);
    if (!member) return Refuse(stats_.refusedProperties, p, "properties outside a room");
    PropertyMap merged = member->props;
    for (auto& [k, v] : m.props) merged[k] = v;
    if (merged.size() > kMaxPropertyCount) return Refuse(stats_.refusedProperties, p, "too many properties");
    Room& room = *RoomOf(p);
    const size_t bytes = PropertyBytes(merged);
    Release(room, member->propBytes);
    if (!Charge(room, bytes)) {
        Charge(room, member->propBytes);
        return Refuse(stats_.refusedBudget, p, "properties (room memory budget)");
    }
    member->propBytes = bytes;
    member->props = std::move(merged);
    m.actor = p.actor;
    Broadcast(*RoomOf(p), MsgType::PropertiesChanged, m, p.id);
}

void RoomService::OnFindFriends(Peer& p, const FindFriendsMsg& m) {
    FriendListMsg out;
    for (const auto& id : m.userIds) {
        FriendEntry e;
        e.userId = id;
        if (directory_) {
            // Friends may be connected to any worker.
            auto presence = directory_->PresenceOf(id);
            e.online = presence.online;
            e.roomName = std::move(presence.room);
            out.friends.push_back(std::move(e));
            continue;
        }
        for (auto& [pid, other] : peers_) {
            if (other->dropped || !other->authenticated || other->userId != id) continue;
            e.online = true;
            if (!other->room.empty()) {
                e.roomName = other->room;
                break;
            }
        }
        out.friends.push_back(std::move(e));
    }
    Send(p, MsgType::FriendList, out);
}

void RoomService::OnLoadScene(Peer& p, const SceneMsg& m) {
    Room* room = RoomOf(p);
    if (!room || room->master != p.actor) return Refuse(stats_.refusedRoomOp, p, "scene load");
    room->scene = m.name;
    Broadcast(*room, MsgType::SceneLoad, m, p.id);
}

bool RoomService::OnNameDef(Peer& p, NameDefMsg& m) {
    // Ids are handed out in order by the client; a redefinition or a gap is a fault.
    if (m.id != p.namesIn.size() + 1) return false;
    p.namesIn.emplace(m.id, std::move(m.name));
    return true;
}

bool RoomService::HandleHello(Peer& p, WireReader& r) {
    HelloMsg m;
    if (!Decode(r, m)) return false;
    DisconnectCause cause = DisconnectCause::None;
    bool admitted = false;
    if (m.protocol != kProtocolVersion) cause = DisconnectCause::ProtocolMismatch;
    else if (m.appId != config_.appId) cause = DisconnectCause::AppIdMismatch;
    else if (m.gameVersion != config_.gameVersion) cause = DisconnectCause::VersionMismatch;
    else if (!ValidIdText(m.userId, kMaxIdLen) || !ValidText(m.nickname, kMaxNicknameLen) || m.secret.empty())
        cause = DisconnectCause::InvalidIdentity;
    else if (!(admitted = AdmitPeer())) cause = DisconnectCause::ServerFull;
    else if (!identities_->Contains(m.userId) && !TakeNewIdentity(p.address)) {
        ++stats_.refusedIdentity;
        cause = DisconnectCause::RateLimit;
    } else if (identities_->Check(m.userId, m.secret) == IdentityRegistry::Result::Mismatch)
        cause = DisconnectCause::WrongSecret;
    if (cause != DisconnectCause::None) {
        if (admitted) {
            --authenticated_;
            if (directory_) directory_->ReleasePeer();
        }
        Drop(p, cause);
        return true;
    }
    p.authenticated = true;
    if (log) log("connected peer " + std::to_string(p.id) + " user " + m.userId);
    p.userId = std::move(m.userId);
    p.nickname = std::move(m.nickname);
    if (directory_) directory_->UserOnline(p.userId, +1);
    Send(p, MsgType::Welcome, EmptyMsg{});
    return true;
}

bool RoomService::TakeNewIdentity(uint32_t address) {
    return directory_ ? directory_->TakeNewIdentity(address, now_) : newIdentities_.Take(address, now_);
}

void RoomService::Redirect(Peer& p, int worker) {
    if (log) log("sent peer " + std::to_string(p.id) + " to relay worker " + std::to_string(worker));
    Send(p, MsgType::Redirect, RedirectMsg{directory_->PortOf(size_t(worker))});
}

// A room lives whole on one worker: a request for a room on another one (or for a new room the
// directory places there) is answered with that worker's port, and the client asks again there.
bool RoomService::RoutedElsewhere(Peer& p, JoinOp op, const std::string& name) {
    int worker = -1;
    switch (op) {
        case JoinOp::Random: worker = directory_->FirstJoinable(); break;
        case JoinOp::Join: worker = directory_->Find(name, now_); break;
        case JoinOp::JoinOrCreate: worker = directory_->Place(name, now_).worker; break;
        case JoinOp::Create: {
            const auto placed = directory_->Place(name, now_);
            if (placed.existed && placed.worker != worker_) {
                Send(p, MsgType::JoinFailed, JoinFailedMsg{op, JoinError::NameTaken});
                return true;
            }
            worker = placed.worker;
            break;
        }
        default: break;
    }
    if (worker < 0 || worker == worker_) return false;
    Redirect(p, worker);
    return true;
}

// Names a room about to be created here (a generated name when it has none) and claims the name
// in the directory. An error when the name is another worker's or the server is at its limit.
std::optional<JoinError> RoomService::NameNewRoom(std::string& name) {
    const bool generated = name.empty();
    for (;;) {
        while (name.empty() || rooms_.count(name)) name = "room-" + std::to_string(nextRoomSeq_++);
        if (!directory_) return std::nullopt;
        switch (directory_->ClaimRoom(name, worker_, now_)) {
            case RoomDirectory::Claim::Ok: return std::nullopt;
            case RoomDirectory::Claim::TooManyRooms: return JoinError::TooManyRooms;
            case RoomDirectory::Claim::Taken:
                if (!generated) return JoinError::NameTaken;
                name.clear();
                break;
        }
    }
}

void RoomService::ReportRoom(const Room& room) {
    if (!directory_) return;
    const bool joinable = room.options.visible && room.options.open && room.members.size() < room.MaxPlayers() &&
                          room.nextActor < kMaxActor;
    directory_->RoomState(room.name, joinable);
}

void RoomService::HandleJoin(Peer& p, JoinOp op, const std::string& name, const RoomOptions& options,
                             const std::string& nickname, PropertyMap props) {
    auto fail = [&](JoinError e) { Send(p, MsgType::JoinFailed, JoinFailedMsg{op, e}); };
    if (!p.room.empty()) return fail(JoinError::AlreadyInRoom);
    if (!ValidText(nickname, kMaxNicknameLen)) return fail(JoinError::InvalidRequest);
    // Random joins carry no name; a create without one gets a generated name.
    bool needsName = op == JoinOp::Join || op == JoinOp::JoinOrCreate;
    if (!ValidText(name, kMaxIdLen) || (needsName && name.empty())) return fail(JoinError::InvalidRequest);
    if (directory_ && RoutedElsewhere(p, op, name)) return;

    auto joinable = [&](Room& room) -> std::optional<JoinError> {
        if (!room.options.open) return JoinError::RoomClosed;
        if (room.members.size() >= room.MaxPlayers()) return JoinError::RoomFull;
        if (room.nextActor >= kMaxActor) return JoinError::RoomFull;
        return std::nullopt;
    };

    Room* target = nullptr;
    if (op == JoinOp::Random) {
        for (auto& [seq, room] : roomOrder_) {
            if (room->options.visible && !joinable(*room)) {
                target = room;
                break;
            }
        }
        if (!target) return fail(JoinError::NoMatch);
    } else {
        auto it = name.empty() ? rooms_.end() : rooms_.find(name);
        if (it != rooms_.end()) {
            if (op == JoinOp::Create) return fail(JoinError::NameTaken);
            if (auto e = joinable(*it->second)) return fail(*e);
            target = it->second.get();
        } else {
            if (op == JoinOp::Join) return fail(JoinError::NotFound);
            if (rooms_.size() >= config_.maxRooms) return fail(JoinError::TooManyRooms);
            auto room = std::make_unique<Room>();
            room->name = name;
            if (auto e = NameNewRoom(room->name)) {
                // Another worker created a room of the name a moment ago: the join goes there.
                if (*e == JoinError::NameTaken && op == JoinOp::JoinOrCreate && RoutedElsewhere(p, op, name)) return;
                return fail(*e);
            }
            room->options = options;
            if (room->options.maxPlayers == 0 || room->options.maxPlayers > config_.maxMembersPerRoom)
                room->options.maxPlayers = config_.maxMembersPerRoom;
            room->seq = nextRoomSeq_++;
            target = room.get();
            roomOrder_[room->seq] = target;
            if (log) log("room created " + room->name);
            rooms_[room->name] = std::move(room);
        }
    }
    if (!nickname.empty()) p.nickname = nickname;
    AddMember(p, *target, std::move(props));
}

namespace {

PlayerRecord RecordOf(const RoomOptions& options, const auto& member, bool forSelf) {
    PlayerRecord rec;
    rec.actor = member.actor;
    rec.nickname = member.nickname;
    if (options.publishUserIds || forSelf) rec.userId = member.userId;
    rec.props = member.props;
    return rec;
}

}  // namespace

void RoomService::AddMember(Peer& p, Room& room, PropertyMap props) {
    Member m;
    m.peer = p.id;
    m.actor = room.nextActor++;
    m.userId = p.userId;
    m.nickname = p.nickname;
    m.props = std::move(props);
    // A member's properties are bounded by the protocol's limits; they are charged, not refused.
    m.propBytes = PropertyBytes(m.props);
    room.bytes += m.propBytes;
    roomBytes_ += m.propBytes;
    p.room = room.name;
    p.actor = m.actor;
    p.inLobby = false;
    if (room.master == 0) room.master = m.actor;
    room.members.emplace(m.actor, m);
    if (directory_) {
        directory_->AddBytes(m.propBytes);
        directory_->UserInRoom(p.userId, room.name);
    }
    ReportRoom(room);

    RoomJoinedMsg joined;
    joined.name = room.name;
    joined.localActor = m.actor;
    joined.master = room.master;
    joined.options = room.options;
    for (auto& [actor, member] : room.members)
        joined.players.push_back(RecordOf(room.options, member, actor == m.actor));
    Send(p, MsgType::RoomJoined, joined);
    Broadcast(room, MsgType::PlayerEntered, RecordOf(room.options, room.members[m.actor], false), p.id);
    SendRoomState(p, room, false);
}

void RoomService::SendRoomState(Peer& p, Room& room, bool rejoin) {
    for (auto& [actor, member] : room.members)
        if (member.away) Send(p, MsgType::PlayerAway, PlayerAwayMsg{actor, true});
    // What a late joiner needs, in order: the scene, the live objects, then the buffered calls.
    if (!room.scene.empty()) Send(p, MsgType::SceneLoad, SceneMsg{room.scene});
    for (auto& [order, viewId] : room.objectOrder) Send(p, MsgType::ObjectCreated, room.objects[viewId].created);
    if (rejoin) Send(p, MsgType::RejoinSynced, EmptyMsg{});
    for (auto& [order, b] : room.buffered) SendRpcTo(p, b.viewId, b.sender, b.name, b.args);
}

uint32_t RoomService::NextMaster(const Room& room) {
    for (auto& [actor, member] : room.members)
        if (!member.away) return actor;
    return room.members.empty() ? 0 : room.members.begin()->first;
}

void RoomService::HoldSeat(Peer& p) {
    Room& room = *RoomOf(p);
    const uint32_t actor = p.actor;
    Member& seat = room.members[actor];
    seat.away = true;
    seat.heldUntil = now_ + config_.rejoinGrace;
    seatDeadlines_.push({seat.heldUntil, room.name, actor});
    ++heldSeats_;
    ++stats_.seatsHeld;
    p.room.clear();
    p.actor = 0;
    if (directory_) directory_->UserInRoom(p.userId, "");
    if (log)
        log("holding the seat of actor " + std::to_string(actor) + " in room '" + room.name + "' for " +
            std::to_string(int(config_.rejoinGrace)) + " s");
    Broadcast(room, MsgType::PlayerAway, PlayerAwayMsg{actor, true}, 0);
    // The room objects (the enemies) go on under a connected member; the seat's own objects wait.
    if (room.master == actor) {
        const uint32_t next = NextMaster(room);
        if (next != actor && !room.members[next].away) {
            room.master = next;
            Broadcast(room, MsgType::MasterSwitched, ActorMsg{next}, 0);
        }
    }
}

void RoomService::ExpireSeats() {
    while (!seatDeadlines_.empty() && seatDeadlines_.top().until <= now_) {
        const SeatDeadline due = seatDeadlines_.top();
        seatDeadlines_.pop();
        const std::string& name = due.room;
        const uint32_t actor = due.actor;
        auto room = rooms_.find(name);
        if (room == rooms_.end()) continue;
        // A seat taken back, left, or held again later has no business with this entry.
        auto seat = room->second->members.find(actor);
        if (seat == room->second->members.end() || !seat->second.away || seat->second.heldUntil != due.until) continue;
        ++stats_.seatsExpired;
        if (log) log("released the seat of actor " + std::to_string(actor) + " in room '" + name + "'");
        RemoveSeat(*room->second, actor);
    }
}

void RoomService::OnRejoinRoom(Peer& p, const RejoinRoomMsg& m) {
    auto fail = [&](JoinError e) { Send(p, MsgType::JoinFailed, JoinFailedMsg{JoinOp::Rejoin, e}); };
    if (!p.room.empty()) return fail(JoinError::AlreadyInRoom);
    auto it = rooms_.find(m.name);
    Room* room = it == rooms_.end() ? nullptr : it->second.get();
    if (!room && directory_) {
        // The seat is on another worker: the client goes there to take it back.
        const int worker = directory_->Find(m.name, now_);
        if (worker >= 0 && worker != worker_) return Redirect(p, worker);
    }
    auto seat = room ? room->members.find(m.actor) : decltype(room->members)::iterator{};
    if (!room || seat == room->members.end()) {
        ++stats_.refusedRejoin;
        return fail(JoinError::NotFound);
    }
    Member& member = seat->second;
    // The seat is the identity's, proven by the secret its id is bound to.
    if (member.userId != p.userId) {
        Refuse(stats_.refusedRejoin, p, "rejoin of another player's seat");
        return fail(JoinError::NotFound);
    }
    if (member.away) {
        --heldSeats_;
    } else if (Peer* old = FindPeer(member.peer); old && old != &p) {
        // The same identity on a link the transport still thinks alive: the new one replaces it.
        old->room.clear();
        old->actor = 0;
        Drop(*old, DisconnectCause::LoggedInElsewhere);
    }
    member.away = false;
    member.peer = p.id;
    p.room = room->name;
    p.actor = m.actor;
    p.inLobby = false;
    if (directory_) directory_->UserInRoom(p.userId, room->name);
    ++stats_.seatsReclaimed;
    if (log)
        log("peer " + std::to_string(p.id) + " took back actor " + std::to_string(m.actor) + " in room '" + room->name +
            "'");
    Broadcast(*room, MsgType::PlayerAway, PlayerAwayMsg{m.actor, false}, p.id);
    // Everybody was away: the first one back drives the room objects.
    if (auto master = room->members.find(room->master); master == room->members.end() || master->second.away) {
        room->master = m.actor;
        Broadcast(*room, MsgType::MasterSwitched, ActorMsg{m.actor}, p.id);
    }
    RoomJoinedMsg joined;
    joined.name = room->name;
    joined.localActor = m.actor;
    joined.master = room->master;
    joined.options = room->options;
    for (auto& [actor, other] : room->members)
        joined.players.push_back(RecordOf(room->options, other, actor == m.actor));
    Send(p, MsgType::RoomRejoined, joined);
    SendRoomState(p, *room, true);
}

void RoomService::DestroyObject(Room& room, uint32_t viewId, PeerId exclude) {
    auto it = room.objects.find(viewId);
    if (it == room.objects.end()) return;
    room.objectOrder.erase(it->second.order);
    Release(room, it->second.bytes);
    room.objects.erase(it);
    for (auto b = room.bufferedIndex.lower_bound({viewId, std::string()});
         b != room.bufferedIndex.end() && b->first.first == viewId;) {
        if (auto entry = room.buffered.find(b->second); entry != room.buffered.end()) {
            Release(room, entry->second.bytes);
            room.buffered.erase(entry);
        }
        b = room.bufferedIndex.erase(b);
    }
    Broadcast(room, MsgType::ObjectDestroyed, ViewMsg{viewId}, exclude);
}

void RoomService::RemoveMember(Peer& p) {
    Room* room = RoomOf(p);
    uint32_t actor = p.actor;
    p.room.clear();
    p.actor = 0;
    if (directory_ && room) directory_->UserInRoom(p.userId, "");
    if (room) RemoveSeat(*room, actor);
}

void RoomService::RemoveSeat(Room& room, uint32_t actor) {
    if (auto gone = room.members.find(actor); gone != room.members.end()) {
        Release(room, gone->second.propBytes);
        if (gone->second.away) --heldSeats_;
        room.members.erase(gone);
    }
    if (room.members.empty()) return CloseRoom(room);
    std::vector<uint32_t> owned;
    for (auto& [order, viewId] : room.objectOrder)
        if (room.objects[viewId].created.owner == actor) owned.push_back(viewId);
    for (uint32_t viewId : owned) {
        if (room.options.cleanupOnLeave) DestroyObject(room, viewId, 0);
        else room.objects[viewId].created.owner = 0;  // kept as a room object
    }
    if (room.master == actor) room.master = NextMaster(room);
    Broadcast(room, MsgType::PlayerLeft, PlayerLeftMsg{actor, room.master}, 0);
    ReportRoom(room);
}

void RoomService::CloseRoom(Room& room) {
    if (log) log("room closed " + room.name);
    for (auto& [actor, member] : room.members)
        if (member.away) --heldSeats_;
    Release(room, room.bytes);
    roomOrder_.erase(room.seq);
    if (directory_) directory_->RoomClosed(room.name);
    rooms_.erase(room.name);
}

void RoomService::OnInstantiate(Peer& p, const InstantiateMsg& m) {
    Room* room = RoomOf(p);
    bool live = room && room->objects.count(m.viewId);
    bool allowed = room && !live && ActorOfView(m.viewId) == p.actor && m.viewId % kViewIdsPerActor != 0 &&
                   (!m.roomObject || room->master == p.actor) && room->objects.size() < config_.maxObjectsPerRoom;
    if (!allowed) {
        Refuse(stats_.refusedInstantiate, p, "instantiate");
        // The creator already holds its copy: tell it the object does not exist, unless the id
        // is somebody's live object.
        if (!live) Send(p, MsgType::ObjectDestroyed, ViewMsg{m.viewId});
        return;
    }
    ObjectCreatedMsg created;
    created.viewId = m.viewId;
    created.templateName = m.templateName;
    created.owner = m.roomObject ? 0 : p.actor;
    created.position = m.position;
    created.rotation = m.rotation;
    created.data = m.data;
    const size_t bytes = ObjectBytes(created);
    if (!Charge(*room, bytes)) {
        Refuse(stats_.refusedBudget, p, "instantiate (room memory budget)");
        Send(p, MsgType::ObjectDestroyed, ViewMsg{m.viewId});
        return;
    }
    Object& o = room->objects[m.viewId];
    o.bytes = bytes;
    o.created = std::move(created);
    o.order = room->nextOrder++;
    room->objectOrder[o.order] = m.viewId;
    Broadcast(*room, MsgType::ObjectCreated, o.created, p.id);
}

void RoomService::OnDestroy(Peer& p, uint32_t viewId) {
    Room* room = RoomOf(p);
    auto it = room ? room->objects.find(viewId) : decltype(room->objects)::iterator{};
    if (!room || it == room->objects.end() || !room->CanControl(it->second, p.actor)) {
        Refuse(stats_.refusedDestroy, p, "destroy");
        return;
    }
    DestroyObject(*room, viewId, p.id);
}

void RoomService::SendRpcTo(Peer& to, uint32_t viewId, uint32_t sender, const std::string& name,
                            const std::vector<uint8_t>& encodedArgs) {
    auto it = to.namesOut.find(name);
    uint32_t nameId;
    if (it != to.namesOut.end()) {
        nameId = it->second;
    } else {
        if (to.namesOut.size() >= kMaxNameIds) return;  // the receiver's name table is full
        nameId = uint32_t(to.namesOut.size() + 1);
        to.namesOut.emplace(name, nameId);
        Send(to, MsgType::NameDef, NameDefMsg{nameId, name});
    }
    if (to.dropped) return;
    // The payload is built in a buffer kept for it: no allocation per recipient.
    rpcPayload_.clear();
    WireWriter w(rpcPayload_);
    w.VarU32(viewId);
    w.VarU32(sender);
    w.VarU32(nameId);
    w.Bytes(encodedArgs);
    to.reliable.AddRaw(MsgType::RpcFrom, rpcPayload_);
    MarkDirty(to, Channel::Reliable);
}

bool RoomService::OnRpc(Peer& p, RpcMsg& m) {
    // A call through a name never defined on this connection is a fault of the datagram.
    if (!p.namesIn.count(m.nameId)) return false;
    Room* room = RoomOf(p);
    if (!room || !room->objects.count(m.viewId)) {
        Refuse(stats_.refusedRpc, p, "call");
        return true;
    }
    const std::string& name = p.namesIn[m.nameId];
    std::vector<uint8_t> args;
    WireWriter w(args);
    WriteVariantList(w, m.args);
    for (auto& [actor, member] : room->members) {
        if (member.away || member.peer == p.id) continue;
        if (Peer* to = FindPeer(member.peer)) SendRpcTo(*to, m.viewId, p.actor, name, args);
    }
    if (m.target != RpcTarget::AllBuffered) return true;
    auto key = std::make_pair(m.viewId, name);
    if (auto old = room->bufferedIndex.find(key); old != room->bufferedIndex.end()) {
        if (auto entry = room->buffered.find(old->second); entry != room->buffered.end()) {
            Release(*room, entry->second.bytes);
            room->buffered.erase(entry);
        }
        room->bufferedIndex.erase(old);
    }
    if (room->buffered.size() >= config_.maxBufferedPerRoom) {
        Refuse(stats_.refusedRpc, p, "buffering (room buffer full)");
        return true;
    }
    const size_t bytes = kEntryOverhead + sizeof(Room::Buffered) + 2 * name.size() + args.size();
    if (!Charge(*room, bytes)) {
        Refuse(stats_.refusedBudget, p, "buffering (room memory budget)");
        return true;
    }
    uint64_t order = room->nextOrder++;
    room->buffered[order] = Room::Buffered{m.viewId, name, p.actor, std::move(args), bytes};
    room->bufferedIndex[key] = order;
    return true;
}

// Which room and object a refused stream was for and why, so that an operator can tell a late
// packet for a destroyed object from a member writing what it does not control.
std::string RoomService::StreamRefusal(const Room* room, uint32_t viewId) const {
    const std::string object = "object " + std::to_string(viewId);
    if (!room) return "stream for " + object + ": not in a room";
    const std::string where = "stream in room '" + room->name + "' for " + object;
    auto it = room->objects.find(viewId);
    if (it == room->objects.end()) return where + ": no such object";
    const uint32_t owner = it->second.created.owner;
    if (owner == 0)
        return where + ": a room object, controlled by the master (actor " + std::to_string(room->master) + ")";
    return where + ": owned by actor " + std::to_string(owner);
}

void RoomService::OnStream(Peer& p, StreamMsg& m) {
    Room* room = RoomOf(p);
    auto it = room ? room->objects.find(m.viewId) : decltype(room->objects)::iterator{};
    // Streams travel unreliably beside the reliable creations and removals, so an honest member's
    // stream can overtake the creation of an object it just made, or trail its removal: a stream
    // for an id of the sender's own range that the room does not hold is dropped, not refused.
    if (room && it == room->objects.end() && ActorOfView(m.viewId) == p.actor) {
        ++stats_.crossedStreams;
        return;
    }
    if (!room || it == room->objects.end() || !room->CanControl(it->second, p.actor)) {
        Refuse(stats_.refusedStream, p, StreamRefusal(room, m.viewId));
        return;
    }
    Object& o = it->second;
    if (o.lastWriter == p.actor && m.seq <= o.lastWriterSeq) {
        ++stats_.staleStreams;
        return;
    }
    o.lastWriter = p.actor;
    o.lastWriterSeq = m.seq;
    StreamFromMsg out;
    out.viewId = m.viewId;
    out.sender = p.actor;
    out.seq = ++o.outSeq;
    out.bytes = std::move(m.bytes);
    Broadcast(*room, MsgType::StreamFrom, out, p.id, Channel::Unreliable);
}

std::optional<RoomSnapshot> RoomService::FindRoom(const std::string& name) const {
    auto it = rooms_.find(name);
    if (it == rooms_.end()) return std::nullopt;
    const Room& room = *it->second;
    RoomSnapshot s;
    s.name = room.name;
    s.options = room.options;
    s.master = room.master;
    for (auto& [actor, m] : room.members) {
        s.actors.push_back(actor);
        if (m.away) s.away.push_back(actor);
    }
    s.scene = room.scene;
    s.objects = room.objects.size();
    s.buffered = room.buffered.size();
    s.bytes = room.bytes;
    return s;
}

std::vector<std::string> RoomService::RoomNames() const {
    std::vector<std::string> names;
    for (auto& [name, room] : rooms_) names.push_back(name);
    return names;
}

}  // namespace kelvane::server
