/*
 * Holds one client's connection to the room service and a local mirror of the room it is in, and
 * tells listeners what changed. Service polls the transport, applies each decoded message to the
 * mirror and runs the hooks, then packs queued messages into datagrams. Calls such as JoinRoom and
 * SendRpc check their preconditions and queue a message; answers arrive later as hooks. A link
 * lost inside a room starts a rejoin, which keeps the mirror and reconciles it with what the
 * service sends. Hooks may call back into the client, so later_, epoch_ and local copies protect
 * state that can change under a running method.
 */
#include "platform/net/NetworkClient.h"

#include <algorithm>
#include <cmath>

namespace kelvane::net {

namespace {

bool ValidName(const std::string& s) { return !s.empty() && s.size() <= kMaxIdLen; }

// Going through 64 bits makes the value wrap modulo 2^32, after about 49.7 days, where a direct
// conversion of too large a double would be undefined. OnPong relies on this wrap.
uint32_t Millis(double seconds) { return uint32_t(uint64_t(std::llround(seconds * 1000.0))); }

}  // namespace

NetworkClient::NetworkClient() = default;

NetworkClient::~NetworkClient() {
    // Closes the link without Teardown, so no listener is called while the client is being
    // destroyed.
    if (transport_) transport_->Disconnect();
}

template <typename Msg>
void NetworkClient::Queue(MsgType type, const Msg& m, Channel ch) {
    (ch == Channel::Reliable ? reliable_ : unreliable_).Add(type, m);
}

// A join is kept until it is answered, to be asked again where a redirect sends the client.
template <typename Msg>
void NetworkClient::QueueJoin(JoinOp op, MsgType type, const Msg& m) {
    // The message is encoded once, and the same bytes are sent now and kept for OnWelcome to send
    // again after a redirect. A newer join replaces the one being kept and starts the redirect
    // count afresh.
    PendingJoin join{op, type, {}};
    WireWriter w(join.payload);
    Encode(w, m);
    reliable_.AddRaw(type, join.payload);
    pendingJoin_ = std::move(join);
    redirects_ = 0;
}

void NetworkClient::SendRawForTesting(MsgType type, std::span<const uint8_t> payload, Channel channel) {
    (channel == Channel::Reliable ? reliable_ : unreliable_).AddRaw(type, payload);
}

void NetworkClient::AddListener(NetworkListener* listener) {
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void NetworkClient::RemoveListener(NetworkListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void NetworkClient::Notify(const std::function<void(NetworkListener&)>& hook) {
    // Walks a copy, since a hook may add or remove listeners. One removed by an earlier hook is
    // skipped, and one added during the call first hears the next notification.
    auto snapshot = listeners_;
    for (NetworkListener* l : snapshot)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) hook(*l);
}

void NetworkClient::RunLater() {
    // Hooks queued while running these run in the same pass.
    for (size_t i = 0; i < later_.size(); ++i) {
        // Moved out before it runs, and reached by index, because the hook may append to later_
        // and make the vector reallocate.
        auto fn = std::move(later_[i]);
        fn();
    }
    later_.clear();
}

// --- connection ---------------------------------------------------------------------------------

bool NetworkClient::Connect(std::unique_ptr<ClientTransport> transport, AppSettings settings, std::string userId,
                            std::string nickname, std::string secret) {
    if (!transport || state_ != State::Disconnected) return false;
    // A transport can still be held here although the state is Disconnected, so it is closed
    // before being replaced.
    if (transport_) transport_->Disconnect();
    transport_ = std::move(transport);
    settings_ = std::move(settings);
    userId_ = std::move(userId);
    nickname_ = std::move(nickname);
    secret_ = std::move(secret);
    return Reconnect();
}

bool NetworkClient::Reconnect() {
    if (!transport_ || state_ != State::Disconnected || rejoining_) return false;
    // A fresh connection starts where the client was pointed, not where a room sent it.
    transport_->Redirect(0);
    pendingJoin_.reset();
    redirecting_ = false;
    if (!OpenTransport()) {
        // Deferred to the next dispatch, so the caller sees the false return before the hook runs.
        Later([this] { Notify([](NetworkListener& l) { l.OnDisconnected(DisconnectCause::ConnectFailed); }); });
        return false;
    }
    return true;
}

bool NetworkClient::OpenTransport() {
    // Everything tied to one connection is reset here. The results of Take are thrown away to
    // empty the packers, and both name tables restart because ids are counted from 1 on each
    // connection; keeping namesIn_ would make OnNameDef refuse the first definition.
    refusedCause_ = DisconnectCause::None;
    reliable_.Take();
    unreliable_.Take();
    namesOut_.clear();
    namesIn_.clear();
    if (!transport_->Connect()) return false;
    state_ = State::Connecting;
    return true;
}

void NetworkClient::Disconnect() {
    // Between two rejoin attempts the state is Disconnected too, yet there is still a room to
    // leave and an attempt to stop.
    if (state_ == State::Disconnected && !rejoining_) return;
    rejoining_ = resyncing_ = false;
    pendingJoin_.reset();
    redirecting_ = false;
    if (transport_) transport_->Disconnect();
    Teardown(DisconnectCause::ClientRequest, true);
}

// --- taking the seat back -----------------------------------------------------------------------

bool NetworkClient::ShouldRejoin(DisconnectCause cause) const {
    // A refusal (wrong secret, shutdown…) is an answer, not a lost link.
    if (cause != DisconnectCause::ConnectionLost && cause != DisconnectCause::ConnectFailed) return false;
    // Once a rejoin is running, a failed attempt does not end it; the time limit in TickRejoin
    // does. The first loss starts one only from a fully connected client that is in a room and has
    // no leave waiting for its answer.
    if (rejoining_) return true;
    return cause == DisconnectCause::ConnectionLost && state_ == State::Connected && inRoom_ && leavesPending_ == 0 &&
           rejoinWindow_ > 0;
}

void NetworkClient::BeginRejoin() {
    // The mirror is left as it is and inRoom_ stays true, so the game keeps its players and
    // objects while the link is down. Messages not yet sent are dropped, and the calls that would
    // queue more check rejoining_. The first attempt is due at once.
    rejoining_ = true;
    resyncing_ = false;
    rejoinUntil_ = now_ + rejoinWindow_;
    nextAttempt_ = now_;
    state_ = State::Disconnected;
    inLobby_ = false;
    reliable_.Take();
    unreliable_.Take();
    Notify([](NetworkListener& l) { l.OnReconnecting(); });
}

void NetworkClient::TickRejoin(double now) {
    if (now >= rejoinUntil_) return GiveUpRejoin(DisconnectCause::ConnectionLost);
    // With no attempt open, one starts when its time has come: an OpenTransport that fails at 10.0
    // is tried again from 10.25. With one open, the timeout covers the whole way to RejoinSynced,
    // since rejoining_ stays set until then, so a service that accepts the link but does not
    // answer is cut off as well.
    if (state_ == State::Disconnected) {
        if (now < nextAttempt_) return;
        attemptStartedAt_ = now;
        nextAttempt_ = now + 0.25;  // a transport that cannot even start is tried again shortly
        OpenTransport();
    } else if (now - attemptStartedAt_ > rejoinAttemptTimeout_) {
        // A connect into a dead link can hang on for the transport's own timeout: start afresh.
        transport_->Disconnect();
        state_ = State::Disconnected;
        resyncing_ = false;
        nextAttempt_ = now;
    }
}

void NetworkClient::GiveUpRejoin(DisconnectCause cause) {
    rejoining_ = resyncing_ = false;
    destroyedWhileAway_.clear();
    if (transport_) transport_->Disconnect();
    // The mirror goes only now, so listeners get the destroyed objects, OnLeftRoom and then
    // OnDisconnected.
    Teardown(cause, true);
}

void NetworkClient::OnRoomRejoined(const RoomJoinedMsg& m) {
    redirects_ = 0;
    // The answer counts only for the same room and the same actor number. It is also ignored when
    // LeaveRoom has ended the rejoin in the meantime.
    if (!rejoining_ || !inRoom_ || m.name != roomName_ || m.localActor != localActor_) return;
    // From here to OnRejoinSynced the service's messages are compared with the mirror: resyncSeen_
    // collects the objects it still lists, and resyncAway_ starts with the members last known as
    // away.
    resyncing_ = true;
    resyncSeen_.clear();
    resyncAway_.clear();
    options_ = m.options;
    std::map<uint32_t, const PlayerRecord*> now;
    for (auto& rec : m.players) now[rec.actor] = &rec;
    // Who left while this client was away: their objects go (or turn into room objects) first.
    std::vector<uint32_t> gone;
    for (auto& [actor, p] : players_) {
        if (p.away) resyncAway_.insert(actor);
        p.away = false;
        if (!now.count(actor)) gone.push_back(actor);
    }
    for (uint32_t actor : gone) {
        // Ids are gathered first because ForgetObject erases from the map being walked.
        std::vector<uint32_t> owned;
        for (auto& [order, id] : objectOrder_)
            if (objects_[id].owner == actor) owned.push_back(id);
        for (uint32_t id : owned) {
            if (!options_.cleanupOnLeave) {
                // Owner 0 marks an object of the room, which IsMine grants to the current master.
                objects_[id].owner = 0;
                continue;
            }
            ForgetObject(id);
            Notify([id](NetworkListener& l) { l.OnObjectDestroyed(id); });
        }
        PlayerInfo left = std::move(players_[actor]);
        players_.erase(actor);
        resyncAway_.erase(actor);
        Notify([&left](NetworkListener& l) { l.OnPlayerLeft(left); });
    }
    for (auto& [actor, rec] : now) {
        if (actor == localActor_) continue;
        auto it = players_.find(actor);
        if (it == players_.end()) {
            PlayerInfo p;
            p.actor = actor;
            p.userId = rec->userId;
            p.nickname = rec->nickname;
            p.properties = rec->props;
            players_[actor] = p;
            Notify([&p](NetworkListener& l) { l.OnPlayerEntered(p); });
            continue;
        }
        // Only new or different values are reported. If the mirror has {a:1, b:2} and the record
        // says {a:1, b:3}, the hook gets {b:3}; a key missing from the record keeps its known
        // value.
        PropertyMap changed;
        for (auto& [k, v] : rec->props) {
            auto known = it->second.properties.find(k);
            if (known == it->second.properties.end() || !(known->second == v)) changed[k] = v;
        }
        it->second.nickname = rec->nickname;
        if (changed.empty()) continue;
        for (auto& [k, v] : changed) it->second.properties[k] = v;
        Notify([actor, &changed](NetworkListener& l) { l.OnPlayerPropertiesChanged(actor, changed); });
    }
    // Properties set here while away still need to reach the room.
    if (auto self = now.find(localActor_); self != now.end()) {
        PropertyMap missing;
        for (auto& [k, v] : localProps_) {
            auto known = self->second->props.find(k);
            if (known == self->second->props.end() || !(known->second == v)) missing[k] = v;
        }
        if (!missing.empty()) Queue(MsgType::SetProperties, PropertiesMsg{0, missing});
    }
    // A master who is not in the roster is not adopted, so master_ keeps naming a player that was
    // known.
    if (m.master != master_ && players_.count(m.master)) {
        master_ = m.master;
        uint32_t master = master_;
        Notify([master](NetworkListener& l) { l.OnMasterSwitched(master); });
    }
}

void NetworkClient::OnRejoinSynced() {
    if (!resyncing_) return;
    // Objects that went while this client was away.
    std::vector<uint32_t> stale;
    // Newest first, the same order a room teardown uses. The ids are collected before anything is
    // erased.
    for (auto it = objectOrder_.rbegin(); it != objectOrder_.rend(); ++it)
        if (!resyncSeen_.count(it->second)) stale.push_back(it->second);
    for (uint32_t id : stale) {
        ForgetObject(id);
        Notify([id](NetworkListener& l) { l.OnObjectDestroyed(id); });
    }
    // OnPlayerAway took out those who are still away, so whoever remains in the set has come back.
    for (uint32_t actor : resyncAway_) {
        auto it = players_.find(actor);
        if (it == players_.end()) continue;
        PlayerInfo back = it->second;
        Notify([&back](NetworkListener& l) { l.OnPlayerAwayChanged(back); });
    }
    resyncAway_.clear();
    resyncSeen_.clear();
    destroyedWhileAway_.clear();
    // Cleared before the hook so that a listener can create objects or send calls from
    // OnReconnected; those methods refuse while rejoining_ is set.
    rejoining_ = resyncing_ = false;
    Notify([](NetworkListener& l) { l.OnReconnected(); });
}

void NetworkClient::OnPlayerAway(const PlayerAwayMsg& m) {
    if (!RoomLive()) return;
    auto it = players_.find(m.actor);
    if (it == players_.end() || it->second.isLocal) return;
    // During a resync, a member that was away before and still is has no news.
    const bool news = !(resyncing_ && m.away && resyncAway_.erase(m.actor));
    it->second.away = m.away;
    if (!news) return;
    PlayerInfo copy = it->second;
    Notify([&copy](NetworkListener& l) { l.OnPlayerAwayChanged(copy); });
}

void NetworkClient::ForgetObject(uint32_t viewId) {
    // Expects an id that is in the mirror, which its callers establish first. Dropping both stream
    // counters lets a view id that is used again start from sequence 1.
    objects_.erase(viewId);
    objectOrder_.erase(objectOrderOf_[viewId]);
    objectOrderOf_.erase(viewId);
    streamSeqIn_.erase(viewId);
    streamSeqOut_.erase(viewId);
}

void NetworkClient::ClearRoom() {
    // localProps_ is not touched, since it belongs to the client and goes along into the next
    // room. The new epoch_ makes hooks deferred for this room recognise that it is gone and do
    // nothing.
    inRoom_ = false;
    roomName_.clear();
    options_ = RoomOptions{};
    localActor_ = master_ = 0;
    players_.clear();
    scene_.clear();
    objects_.clear();
    objectOrder_.clear();
    objectOrderOf_.clear();
    streamSeqOut_.clear();
    streamSeqIn_.clear();
    ++epoch_;
}

void NetworkClient::QueueRoomTeardown() {
    if (!inRoom_) return;
    // The ids are copied before ClearRoom empties the maps. The state goes at once and the hooks
    // run later, so a listener already finds no room when OnObjectDestroyed reaches it.
    std::vector<uint32_t> ids;
    for (auto it = objectOrder_.rbegin(); it != objectOrder_.rend(); ++it) ids.push_back(it->second);
    ClearRoom();
    Later([this, ids] {
        for (uint32_t id : ids) Notify([id](NetworkListener& l) { l.OnObjectDestroyed(id); });
        Notify([](NetworkListener& l) { l.OnLeftRoom(); });
    });
}

void NetworkClient::Teardown(DisconnectCause cause, bool deferHooks) {
    // Comes first so that the hooks about the room are queued ahead of OnDisconnected.
    QueueRoomTeardown();
    state_ = State::Disconnected;
    inLobby_ = false;
    leavesPending_ = 0;
    pendingJoin_.reset();
    redirecting_ = false;
    redirectTo_ = 0;
    reliable_.Take();
    unreliable_.Take();
    // Bumped even when there was no room to clear, so a closed connection also counts as a new
    // epoch.
    ++epoch_;
    Later([this, cause] { Notify([cause](NetworkListener& l) { l.OnDisconnected(cause); }); });
    if (!deferHooks) RunLater();
}

// --- frame ----------------------------------------------------------------------------------------

void NetworkClient::Service(double now) {
    DispatchIncoming(now);
    SendOutgoing(now);
}

void NetworkClient::DispatchIncoming(double now) {
    // A hook that calls Service again must not poll or dispatch in the middle of this pass.
    if (servicing_) return;
    servicing_ = true;
    now_ = now;
    RunLater();
    if (rejoining_) {
        TickRejoin(now);
        RunLater();
    }
    if (transport_ && state_ != State::Disconnected) {
        // The events are polled into a local list, so a hook that disconnects or reconnects does
        // not disturb the loop over them.
        std::vector<TransportEvent> events;
        transport_->Poll(now, events);
        uint64_t connection = epoch_;
        for (auto& ev : events) {
            // After a redirect the rest came over the old connection.
            if (state_ == State::Disconnected || redirectTo_ != 0) break;
            switch (ev.kind) {
                case TransportEvent::Kind::Connected: {
                    if (state_ != State::Connecting) break;
                    state_ = State::Authenticating;
                    HelloMsg hello;
                    hello.appId = settings_.appId;
                    hello.gameVersion = settings_.gameVersion;
                    hello.userId = userId_;
                    hello.nickname = nickname_;
                    hello.secret = secret_;
                    Queue(MsgType::Hello, hello);
                    // Sent at once instead of waiting for the send rate, as the service's Welcome
                    // depends on it.
                    Flush();
                    break;
                }
                case TransportEvent::Kind::Data:
                    ++stats_.datagramsReceived;
                    stats_.bytesReceived += ev.bytes.size();
                    HandleDatagram(ev.bytes, connection);
                    break;
                case TransportEvent::Kind::Disconnected: {
                    // A Refused message received earlier gives the real reason, so it wins over
                    // the cause the transport reports. A link lost before it was ever up is
                    // reported as a failed connect.
                    DisconnectCause cause = refusedCause_ != DisconnectCause::None ? refusedCause_ : ev.cause;
                    if (state_ == State::Connecting && cause == DisconnectCause::ConnectionLost)
                        cause = DisconnectCause::ConnectFailed;
                    if (ShouldRejoin(cause)) {
                        // BeginRejoin runs for the first loss only. Running it for a failed
                        // attempt would push rejoinUntil_ further out each time and repeat
                        // OnReconnecting.
                        if (!rejoining_) BeginRejoin();
                        state_ = State::Disconnected;
                        resyncing_ = false;
                        break;
                    }
                    if (rejoining_) {
                        GiveUpRejoin(cause);
                        break;
                    }
                    Teardown(cause, true);
                    break;
                }
            }
            // Hooks deferred while handling one event run before the next event is applied.
            RunLater();
        }
        // Done after the loop because it closes the transport whose events were being read.
        if (redirectTo_ != 0) FollowRedirect();
    }
    RunLater();
    servicing_ = false;
}

void NetworkClient::SendOutgoing(double now) {
    now_ = now;
    if (state_ == State::Disconnected || !transport_) return;
    // Pings are limited by their own timer of one second, but they still leave with the next
    // flush.
    if (state_ == State::Connected && now >= nextPing_) {
        Queue(MsgType::Ping, PingMsg{Millis(now)});
        nextPing_ = now + 1.0;
    }
    if (sendRate_ > 0 && now < nextFlush_) return;
    // Adding to the old due time keeps an even pace. At 10 per second, a flush due at 5.00 but
    // made at 5.03 puts the next at 5.10. After a pause until 9.00 the due time becomes 9.00, so
    // the missed flushes are not all made up.
    if (sendRate_ > 0) nextFlush_ = std::max(nextFlush_ + 1.0 / sendRate_, now);
    Flush();
}

void NetworkClient::Flush() {
    if (!transport_ || state_ == State::Disconnected) return;
    // Counted before Take empties the packers.
    stats_.messagesSent += reliable_.MessageCount() + unreliable_.MessageCount();
    for (auto* packer : {&reliable_, &unreliable_}) {
        Channel ch = packer == &reliable_ ? Channel::Reliable : Channel::Unreliable;
        for (auto& d : packer->Take()) {
            ++stats_.datagramsSent;
            stats_.bytesSent += d.size();
            transport_->Send(ch, std::move(d));
        }
    }
}

bool NetworkClient::TakeSerializationTick(double now) {
    // A rate of zero or less means that each call may serialize.
    if (serializationRate_ <= 0) return true;
    if (now < nextSerialize_) return false;
    double step = 1.0 / serializationRate_;
    nextSerialize_ += step;
    // A late caller gets one tick, not a burst. At 10 per second with a tick due at 2.0, a call at
    // 2.04 sets the next to 2.1, while a call at 2.5 sets it to 2.6.
    if (nextSerialize_ <= now) nextSerialize_ = now + step;
    return true;
}

// --- incoming -------------------------------------------------------------------------------------

void NetworkClient::HandleDatagram(std::span<const uint8_t> bytes, uint64_t) {
    // Messages ahead of a bad one have already been applied and stay applied. The flag is kept
    // apart from the walk's own result because a handler can also end the walk for a good reason,
    // such as a redirect.
    bool bad = false;
    bool framed = ForEachMessage(bytes, bytes.size(), [&](MsgType type, WireReader& r) {
        if (state_ == State::Disconnected) return false;  // a hook closed the connection
        ++stats_.messagesReceived;
        if (!HandleMessage(type, r)) {
            bad = true;
            return false;
        }
        return state_ != State::Disconnected && redirectTo_ == 0;
    });
    if (!framed || bad) ++stats_.badDatagrams;
}

// Returns false when the message did not decode; it is then ignored with the rest of its datagram.
bool NetworkClient::HandleMessage(MsgType type, WireReader& r) {
    switch (type) {
        case MsgType::Welcome: return Decoded<EmptyMsg>(r, [&](EmptyMsg&) { OnWelcome(); });
        // Only noted here; the Disconnected event that follows uses it as its cause.
        case MsgType::Refused: return Decoded<RefusedMsg>(r, [&](RefusedMsg& m) { refusedCause_ = m.cause; });
        case MsgType::JoinedLobby: return Decoded<EmptyMsg>(r, [&](EmptyMsg&) { OnJoinedLobby(); });
        case MsgType::JoinFailed: return Decoded<JoinFailedMsg>(r, [&](JoinFailedMsg& m) { OnJoinFailed(m); });
        case MsgType::RoomJoined: return Decoded<RoomJoinedMsg>(r, [&](RoomJoinedMsg& m) { OnRoomJoined(m); });
        case MsgType::LeftRoom:
            return Decoded<EmptyMsg>(r, [&](EmptyMsg&) {
                // The check keeps an unexpected answer from taking the counter below zero.
                if (leavesPending_ > 0) --leavesPending_;
            });
        case MsgType::PlayerEntered:
            return Decoded<PlayerRecord>(r, [&](PlayerRecord& m) {
                if (!r.AtEnd()) return false;  // a record on its own is not checked for trailing bytes
                OnPlayerEntered(m);
                return true;
            });
        case MsgType::PlayerLeft: return Decoded<PlayerLeftMsg>(r, [&](PlayerLeftMsg& m) { OnPlayerLeft(m); });
        case MsgType::MasterSwitched: return Decoded<ActorMsg>(r, [&](ActorMsg& m) { OnMasterSwitched(m); });
        case MsgType::RoomFlags: return Decoded<RoomFlagsMsg>(r, [&](RoomFlagsMsg& m) { OnRoomFlags(m); });
        case MsgType::PropertiesChanged:
            return Decoded<PropertiesMsg>(r, [&](PropertiesMsg& m) { OnPropertiesChanged(m); });
        case MsgType::FriendList:
            return Decoded<FriendListMsg>(
                r, [&](FriendListMsg& m) { Notify([&m](NetworkListener& l) { l.OnFriendListUpdate(m.friends); }); });
        case MsgType::SceneLoad: return Decoded<SceneMsg>(r, [&](SceneMsg& m) { OnSceneLoad(m); });
        case MsgType::ObjectCreated:
            return Decoded<ObjectCreatedMsg>(r, [&](ObjectCreatedMsg& m) { OnObjectCreated(m); });
        case MsgType::ObjectDestroyed: return Decoded<ViewMsg>(r, [&](ViewMsg& m) { OnObjectDestroyed(m.viewId); });
        // This handler and OnRpcFrom pass on their own verdict, so a message that decodes but
        // breaks the numbering of names also counts as bad.
        case MsgType::NameDef: return Decoded<NameDefMsg>(r, [&](NameDefMsg& m) { return OnNameDef(m); });
        case MsgType::RpcFrom: return Decoded<RpcFromMsg>(r, [&](RpcFromMsg& m) { return OnRpcFrom(m); });
        case MsgType::StreamFrom: return Decoded<StreamFromMsg>(r, [&](StreamFromMsg& m) { OnStreamFrom(m); });
        case MsgType::Pong: return Decoded<PingMsg>(r, [&](PingMsg& m) { OnPong(m); });
        case MsgType::PlayerAway: return Decoded<PlayerAwayMsg>(r, [&](PlayerAwayMsg& m) { OnPlayerAway(m); });
        case MsgType::RoomRejoined: return Decoded<RoomJoinedMsg>(r, [&](RoomJoinedMsg& m) { OnRoomRejoined(m); });
        case MsgType::RejoinSynced: return Decoded<EmptyMsg>(r, [&](EmptyMsg&) { OnRejoinSynced(); });
        case MsgType::Redirect: return Decoded<RedirectMsg>(r, [&](RedirectMsg& m) { OnRedirect(m); });
        default: return false;
    }
}

// Messages about a room arrive until the service has answered every LeaveRoom; until then they
// belong to a room this client has already left.
bool NetworkClient::RoomLive() const { return inRoom_ && leavesPending_ == 0; }

void NetworkClient::OnWelcome() {
    if (state_ != State::Authenticating) return;
    state_ = State::Connected;
    // Makes the first ping due at once, so a round trip time is known early.
    nextPing_ = now_;
    if (rejoining_) {
        // Asks for the old seat by room and actor number. The answer is RoomRejoined, a failed
        // join with the Rejoin operation, or a redirect.
        Queue(MsgType::RejoinRoom, RejoinRoomMsg{roomName_, localActor_});
        return;
    }
    if (redirecting_) {
        // Sent here by the service: the join asked before is asked again.
        redirecting_ = false;
        // No OnConnectedToMaster here: to the listeners the redirect is part of the join they are
        // still waiting for.
        if (pendingJoin_) reliable_.AddRaw(pendingJoin_->type, pendingJoin_->payload);
        return;
    }
    Notify([](NetworkListener& l) { l.OnConnectedToMaster(); });
}

void NetworkClient::OnJoinedLobby() {
    // A late answer is ignored once a room has been joined or while a leave is unanswered.
    if (inRoom_ || leavesPending_ > 0) return;
    inLobby_ = true;
    Notify([](NetworkListener& l) { l.OnJoinedLobby(); });
}

// The room lives on another port of the service: the client connects there and asks again.
// Only the answer to a join (or to taking a seat back) is followed, a few times in a row at most.
void NetworkClient::OnRedirect(const RedirectMsg& m) {
    if (state_ != State::Connected || (!pendingJoin_ && !rejoining_)) return;
    // A new join and the answers to joins reset the count, so only redirects that follow one
    // another add up.
    if (++redirects_ > kMaxRedirects) {
        redirects_ = 0;
        if (rejoining_) return GiveUpRejoin(DisconnectCause::ConnectionLost);
        const JoinOp op = pendingJoin_->op;
        pendingJoin_.reset();
        // Too many hops are reported like an ordinary refusal, so the listener gets the failure
        // hook that belongs to its call.
        return OnJoinFailed(JoinFailedMsg{op, op == JoinOp::Random ? JoinError::NoMatch : JoinError::NotFound});
    }
    // Only noted, because the datagram holding this message is still being read; DispatchIncoming
    // follows it afterwards. Port 0 stands for no redirect.
    redirectTo_ = m.port;
}

void NetworkClient::FollowRedirect() {
    const uint16_t port = redirectTo_;
    redirectTo_ = 0;
    transport_->Disconnect();
    // Set directly instead of through Teardown, so listeners hear no OnDisconnected and
    // pendingJoin_ survives. OpenTransport empties the packers, which is why the join has to be
    // kept outside them.
    state_ = State::Disconnected;
    inLobby_ = false;
    if (!transport_->Redirect(port) || !OpenTransport()) {
        if (rejoining_) return;  // the next attempt of the rejoin starts over
        pendingJoin_.reset();
        Teardown(DisconnectCause::ConnectFailed, true);
        return;
    }
    // A rejoin needs no flag, as OnWelcome asks for the seat again by itself. Its attempt timer
    // restarts so that the new port gets the full time.
    redirecting_ = !rejoining_;
    if (rejoining_) attemptStartedAt_ = now_;
}

void NetworkClient::OnJoinFailed(const JoinFailedMsg& m) {
    if (m.op != JoinOp::Rejoin) pendingJoin_.reset();
    redirects_ = 0;
    if (m.op == JoinOp::Rejoin) {
        if (rejoining_) GiveUpRejoin(DisconnectCause::ConnectionLost);  // the seat is gone
        return;
    }
    // While a leave is unanswered, a failure is taken to belong to a join asked before it and is
    // not reported.
    if (leavesPending_ > 0) return;
    JoinError e = m.error;
    switch (m.op) {
        case JoinOp::Random: Notify([e](NetworkListener& l) { l.OnJoinRandomFailed(e); }); break;
        case JoinOp::Create: Notify([e](NetworkListener& l) { l.OnCreateRoomFailed(e); }); break;
        // Covers both a plain join and one that may create the room.
        default: Notify([e](NetworkListener& l) { l.OnJoinRoomFailed(e); }); break;
    }
}

void NetworkClient::OnRoomJoined(const RoomJoinedMsg& m) {
    // The answer settles the kept join even if the room is then ignored below because of an
    // unanswered leave.
    pendingJoin_.reset();
    redirects_ = 0;
    if (leavesPending_ > 0 || inRoom_) return;
    ClearRoom();
    inRoom_ = true;
    inLobby_ = false;
    roomName_ = m.name;
    options_ = m.options;
    localActor_ = m.localActor;
    master_ = m.master;
    // View ids use an index from 1 upwards within the local actor's range, and each room starts it
    // anew.
    nextViewIndex_ = 1;
    for (auto& rec : m.players) {
        PlayerInfo p;
        p.actor = rec.actor;
        p.userId = rec.userId;
        p.nickname = rec.nickname;
        p.properties = rec.props;
        p.isLocal = rec.actor == localActor_;
        if (p.isLocal) {
            // Properties set while the join was on its way still need to reach the room.
            PropertyMap missing;
            // With {a:1, b:2} set here and {a:1, b:1} in the service's record, only {b:2} is sent.
            for (auto& [k, v] : localProps_) {
                auto known = rec.props.find(k);
                if (known == rec.props.end() || !(known->second == v)) missing[k] = v;
            }
            if (!missing.empty()) Queue(MsgType::SetProperties, PropertiesMsg{0, missing});
            p.userId = userId_;
            // The local entry shows what was set here, not the older values in the record.
            p.properties = localProps_;
        }
        players_[p.actor] = std::move(p);
    }
    // Runs after the whole roster is stored, so the hook can already look up players and the
    // master.
    Notify([](NetworkListener& l) { l.OnJoinedRoom(); });
}

void NetworkClient::OnPlayerEntered(const PlayerRecord& rec) {
    // The local player is already in the roster from OnRoomJoined.
    if (!RoomLive() || rec.actor == localActor_) return;
    PlayerInfo p;
    p.actor = rec.actor;
    p.userId = rec.userId;
    p.nickname = rec.nickname;
    p.properties = rec.props;
    players_[p.actor] = p;
    Notify([&p](NetworkListener& l) { l.OnPlayerEntered(p); });
}

void NetworkClient::OnPlayerLeft(const PlayerLeftMsg& m) {
    if (!RoomLive()) return;
    auto it = players_.find(m.actor);
    if (it == players_.end()) return;
    // Moved out before the erase so that the hook can still be given the whole record.
    PlayerInfo gone = std::move(it->second);
    players_.erase(it);
    // With cleanup on, the objects are left alone here and go when ObjectDestroyed messages name
    // them.
    if (!options_.cleanupOnLeave)
        for (auto& [id, o] : objects_)
            if (o.owner == m.actor) o.owner = 0;
    uint32_t oldMaster = master_;
    if (players_.count(m.master)) master_ = m.master;
    Notify([&gone](NetworkListener& l) { l.OnPlayerLeft(gone); });
    // inRoom_ is tested again because the OnPlayerLeft hook may have left the room, which would
    // have reset master_ to 0.
    if (master_ != oldMaster && inRoom_) {
        uint32_t now = master_;
        Notify([now](NetworkListener& l) { l.OnMasterSwitched(now); });
    }
}

void NetworkClient::OnMasterSwitched(const ActorMsg& m) {
    // A master already adopted through OnPlayerLeft is not announced a second time.
    if (!RoomLive() || !players_.count(m.actor) || m.actor == master_) return;
    master_ = m.actor;
    Notify([&m](NetworkListener& l) { l.OnMasterSwitched(m.actor); });
}

void NetworkClient::OnRoomFlags(const RoomFlagsMsg& m) {
    if (!RoomLive()) return;
    options_.open = m.open;
    options_.visible = m.visible;
    Notify([&m](NetworkListener& l) { l.OnRoomFlagsChanged(m.open, m.visible); });
}

void NetworkClient::OnPropertiesChanged(const PropertiesMsg& m) {
    if (!RoomLive()) return;
    auto it = players_.find(m.actor);
    // Local properties come from SetLocalPlayerProperties, which stores and announces them itself,
    // so an echo is ignored.
    if (it == players_.end() || it->second.isLocal) return;
    for (auto& [k, v] : m.props) it->second.properties[k] = v;
    Notify([&m](NetworkListener& l) { l.OnPlayerPropertiesChanged(m.actor, m.props); });
}

void NetworkClient::OnSceneLoad(const SceneMsg& m) {
    if (!RoomLive()) return;
    if (resyncing_ && m.name == scene_) return;  // still the scene this client is playing
    scene_ = m.name;
    Notify([&m](NetworkListener& l) { l.OnLoadScene(m.name); });
}

void NetworkClient::OnObjectCreated(ObjectCreatedMsg& m) {
    if (!RoomLive()) return;
    if (resyncing_) {
        // Marking the id as seen keeps OnRejoinSynced from treating the object as stale.
        resyncSeen_.insert(m.viewId);
        auto known = objects_.find(m.viewId);
        if (known != objects_.end()) {
            known->second.owner = m.owner;  // a leaver's objects may have become the room's
            return;
        }
        // Destroyed here while away and still this client's to destroy: the destroy goes now.
        if (destroyedWhileAway_.count(m.viewId) &&
            (m.owner == localActor_ || (m.owner == 0 && master_ == localActor_))) {
            resyncSeen_.erase(m.viewId);
            // The object is not put back into the mirror, so listeners do not see it appear again.
            // One that now belongs to somebody else fails the test above and is created like any
            // other.
            Queue(MsgType::Destroy, ViewMsg{m.viewId});
            return;
        }
    }
    // An id already in the mirror keeps its record and causes no second hook.
    if (objects_.count(m.viewId)) return;
    NetworkObjectInfo o;
    o.viewId = m.viewId;
    o.templateName = std::move(m.templateName);
    o.owner = m.owner;
    o.position = m.position;
    o.rotation = m.rotation;
    o.data = std::move(m.data);
    // A growing number records the order of creation; ObjectIds walks it forwards and a room
    // teardown backwards.
    uint64_t order = nextObjectOrder_++;
    objectOrder_[order] = o.viewId;
    objectOrderOf_[o.viewId] = order;
    auto& stored = objects_[o.viewId] = std::move(o);
    NetworkObjectInfo copy = stored;  // the hook may destroy it
    Notify([&copy](NetworkListener& l) { l.OnObjectCreated(copy); });
}

void NetworkClient::OnObjectDestroyed(uint32_t viewId) {
    if (!RoomLive() || !objects_.count(viewId)) return;
    ForgetObject(viewId);
    Notify([viewId](NetworkListener& l) { l.OnObjectDestroyed(viewId); });
}

bool NetworkClient::OnNameDef(NameDefMsg& m) {
    // Ids have to arrive without gaps: with two names known, only id 3 is accepted. This mirrors
    // how NameId numbers outgoing names.
    if (m.id != namesIn_.size() + 1) return false;
    namesIn_.emplace(m.id, std::move(m.name));
    return true;
}

bool NetworkClient::OnRpcFrom(const RpcFromMsg& m) {
    auto name = namesIn_.find(m.nameId);
    // An undefined name breaks the protocol and counts as bad, while a call for an object that is
    // gone is merely late and is dropped quietly.
    if (name == namesIn_.end()) return false;
    if (!RoomLive() || !objects_.count(m.viewId)) return true;
    // Copied because the hook may close and reopen the connection, which clears namesIn_.
    std::string callName = name->second;
    Notify([&](NetworkListener& l) { l.OnRpc(m.viewId, m.sender, callName, m.args); });
    return true;
}

void NetworkClient::OnStreamFrom(const StreamFromMsg& m) {
    if (!RoomLive() || !objects_.count(m.viewId)) return;
    uint32_t& last = streamSeqIn_[m.viewId];
    // The stored number starts at 0, so sequence 1 is the first accepted. If 7 arrives after 5, a
    // late 6 is dropped and counted; a gap is not waited for.
    if (m.seq <= last) {
        ++stats_.staleStreamsDropped;
        return;
    }
    // Written before the hook, which may destroy the object and with it the entry this reference
    // points to.
    last = m.seq;
    Notify([&m](NetworkListener& l) { l.OnStream(m.viewId, m.sender, m.bytes); });
}

void NetworkClient::OnPong(const PingMsg& m) {
    // The unsigned difference stays right across the wrap of Millis: sent at 4294967290 and
    // answered at 4 gives 10, which is 0.010 s.
    double sample = double(uint32_t(Millis(now_) - m.timeMs)) / 1000.0;
    if (sample > 60) return;
    // A negative average means no sample yet, so the first one is taken whole. After that, 0.100
    // with a sample of 0.180 becomes 0.0875 + 0.0225 = 0.110.
    stats_.roundTripTime = stats_.roundTripTime < 0 ? sample : 0.875 * stats_.roundTripTime + 0.125 * sample;
}

// --- rooms ----------------------------------------------------------------------------------------

bool NetworkClient::JoinLobby() {
    if (!IsConnected() || inRoom_) return false;
    Queue(MsgType::JoinLobby, EmptyMsg{});
    return true;
}

bool NetworkClient::JoinRandomRoom() {
    // An unanswered leave does not block this: inRoom_ is already false then, and the join follows
    // the LeaveRoom on the ordered channel.
    if (!IsConnected() || inRoom_) return false;
    QueueJoin(JoinOp::Random, MsgType::JoinRandom, JoinRandomMsg{nickname_, localProps_});
    return true;
}

bool NetworkClient::JoinRoom(const std::string& name) {
    if (!IsConnected() || inRoom_ || !ValidName(name)) return false;
    JoinRoomMsg m;
    m.name = name;
    m.nickname = nickname_;
    m.props = localProps_;
    QueueJoin(m.createIfAbsent ? JoinOp::JoinOrCreate : JoinOp::Join, MsgType::JoinRoom, m);
    return true;
}

bool NetworkClient::JoinOrCreateRoom(const std::string& name, const RoomOptions& options) {
    if (!IsConnected() || inRoom_ || !ValidName(name)) return false;
    JoinRoomMsg m;
    m.name = name;
    m.createIfAbsent = true;
    m.options = options;
    m.nickname = nickname_;
    m.props = localProps_;
    QueueJoin(m.createIfAbsent ? JoinOp::JoinOrCreate : JoinOp::Join, MsgType::JoinRoom, m);
    return true;
}

bool NetworkClient::CreateRoom(const std::string& name, const RoomOptions& options) {
    // Unlike the two joins by name, this accepts an empty one.
    if (!IsConnected() || inRoom_ || name.size() > kMaxIdLen) return false;
    QueueJoin(JoinOp::Create, MsgType::CreateRoom, CreateRoomMsg{name, options, nickname_, localProps_});
    return true;
}

bool NetworkClient::LeaveRoom() {
    if (!InRoom()) return false;
    if (rejoining_) {
        // The seat is left to run out on the service; the connection attempt carries on as a plain one.
        rejoining_ = resyncing_ = false;
        destroyedWhileAway_.clear();
        QueueRoomTeardown();
        // What listeners hear depends on how far the attempt got. If connected, they are told so;
        // if no attempt is open, nothing will come and the loss is reported. In between, OnWelcome
        // reports the connection, since rejoining_ is now off.
        if (state_ == State::Connected)
            Later([this] {
                if (IsConnected()) Notify([](NetworkListener& l) { l.OnConnectedToMaster(); });
            });
        else if (state_ == State::Disconnected)
            Later([this] { Notify([](NetworkListener& l) { l.OnDisconnected(DisconnectCause::ConnectionLost); }); });
        return true;
    }
    Queue(MsgType::LeaveRoom, EmptyMsg{});
    // The room is gone here at once, but its messages may keep arriving until LeftRoom; the
    // counter lets RoomLive filter them out.
    ++leavesPending_;
    QueueRoomTeardown();
    Later([this] {
        // Tested when the hook runs, as the connection may have closed since the leave was queued.
        if (IsConnected()) Notify([](NetworkListener& l) { l.OnConnectedToMaster(); });
    });
    return true;
}

std::vector<PlayerInfo> NetworkClient::Players() const {
    std::vector<PlayerInfo> out;
    if (!InRoom()) return out;
    for (auto& [actor, p] : players_) out.push_back(p);
    return out;
}

const PlayerInfo* NetworkClient::FindPlayer(uint32_t actor) const {
    if (!InRoom()) return nullptr;
    auto it = players_.find(actor);
    // Points into the roster, so it goes stale once the player leaves or the room is cleared.
    return it == players_.end() ? nullptr : &it->second;
}

uint32_t NetworkClient::NextPlayerAfter(uint32_t actor) const {
    if (!InRoom() || players_.size() < 2) return 0;
    // With actors 1, 3 and 4, the one after 3 is 4 and the one after 4 wraps round to 1. The actor
    // need not be present: after 2 comes 3.
    auto it = players_.upper_bound(actor);
    if (it == players_.end()) it = players_.begin();
    return it->first == actor ? 0 : it->first;
}

bool NetworkClient::SetMasterClient(uint32_t actor) {
    if (rejoining_ || !IsMasterClient() || !players_.count(actor)) return false;
    // master_ does not change here; it follows the service's messages.
    Queue(MsgType::SetMaster, ActorMsg{actor});
    return true;
}

bool NetworkClient::SetRoomOpen(bool open) {
    if (rejoining_ || !IsMasterClient()) return false;
    options_.open = open;
    // The message carries both flags, so the unchanged one is sent along with its current value.
    Queue(MsgType::SetRoomFlags, RoomFlagsMsg{options_.open, options_.visible});
    return true;
}

bool NetworkClient::SetRoomVisible(bool visible) {
    if (rejoining_ || !IsMasterClient()) return false;
    options_.visible = visible;
    Queue(MsgType::SetRoomFlags, RoomFlagsMsg{options_.open, options_.visible});
    return true;
}

bool NetworkClient::SetLocalPlayerProperties(const PropertyMap& changes) {
    if (!IsValidPropertyMap(changes)) return false;
    // Merged into a copy so that a refusal leaves the stored properties untouched. The limit
    // applies to the merged set, where a key that is overwritten counts once.
    PropertyMap merged = localProps_;
    for (auto& [k, v] : changes) merged[k] = v;
    if (merged.size() > kMaxPropertyCount) return false;
    localProps_ = std::move(merged);
    // Outside a room the values are only stored and go along with the next join.
    if (!InRoom() || changes.empty()) return true;
    players_[localActor_].properties = localProps_;
    if (rejoining_) return true;  // sent with the seat taken back
    Queue(MsgType::SetProperties, PropertiesMsg{0, changes});
    uint32_t actor = localActor_;
    uint64_t room = epoch_;
    Later([this, actor, changes, room] {
        // Without the epoch test, a hook deferred in one room could run after the client has moved
        // to another.
        if (epoch_ == room && InRoom())
            Notify([&](NetworkListener& l) { l.OnPlayerPropertiesChanged(actor, changes); });
    });
    return true;
}

bool NetworkClient::FindFriends(const std::vector<std::string>& userIds) {
    if (!IsConnected() || userIds.size() > kMaxFriendQuery) return false;
    for (auto& id : userIds)
        if (id.size() > kMaxIdLen) return false;
    Queue(MsgType::FindFriends, FindFriendsMsg{userIds});
    return true;
}

bool NetworkClient::LoadScene(const std::string& name) {
    if (rejoining_ || !IsMasterClient() || name.empty() || name.size() > kMaxSceneLen) return false;
    // Stored at once, so a resync that names the same scene does not load it again.
    scene_ = name;
    Queue(MsgType::LoadScene, SceneMsg{name});
    uint64_t room = epoch_;
    Later([this, name, room] {
        if (epoch_ == room && InRoom()) Notify([&](NetworkListener& l) { l.OnLoadScene(name); });
    });
    return true;
}

// --- objects --------------------------------------------------------------------------------------

uint32_t NetworkClient::InstantiateObject(const std::string& templateName, const NetVec3& position,
                                          const NetVec3& rotation, bool roomObject, const VariantList& data) {
    if (!InRoom() || rejoining_ || !ValidName(templateName) || data.size() > kMaxVariantCount) return 0;
    if (roomObject && !IsMasterClient()) return 0;
    uint32_t viewId = 0;
    // Each index is tried at most once. With 1000 ids per actor, for example, actor 2 and index 5
    // give 2005, and index 999 is followed by 1, so index 0 is not used. Running out of free ids
    // returns 0.
    for (uint32_t tries = 1; tries < kViewIdsPerActor; ++tries) {
        uint32_t candidate = localActor_ * kViewIdsPerActor + nextViewIndex_;
        nextViewIndex_ = nextViewIndex_ + 1 >= kViewIdsPerActor ? 1 : nextViewIndex_ + 1;
        if (!objects_.count(candidate)) {
            viewId = candidate;
            break;
        }
    }
    if (viewId == 0) return 0;
    InstantiateMsg m;
    m.viewId = viewId;
    m.templateName = templateName;
    m.roomObject = roomObject;
    m.position = position;
    m.rotation = rotation;
    m.data = data;
    Queue(MsgType::Instantiate, m);

    // The object enters the mirror without waiting for the service. The hook runs inside this
    // call, so listeners learn the id before the caller gets it back.
    NetworkObjectInfo o;
    o.viewId = viewId;
    o.templateName = templateName;
    o.owner = roomObject ? 0 : localActor_;
    o.position = position;
    o.rotation = rotation;
    o.data = data;
    uint64_t order = nextObjectOrder_++;
    objectOrder_[order] = viewId;
    objectOrderOf_[viewId] = order;
    objects_[viewId] = o;
    Notify([&o](NetworkListener& l) { l.OnObjectCreated(o); });
    return viewId;
}

bool NetworkClient::DestroyObject(uint32_t viewId) {
    if (!IsMine(viewId)) return false;
    // There is no room link to send on, so the id is remembered; OnObjectCreated sends the destroy
    // if the service still lists the object during the resync.
    if (rejoining_) destroyedWhileAway_.insert(viewId);
    else Queue(MsgType::Destroy, ViewMsg{viewId});
    ForgetObject(viewId);
    Notify([viewId](NetworkListener& l) { l.OnObjectDestroyed(viewId); });
    return true;
}

uint32_t NetworkClient::NameId(const std::string& name) {
    auto it = namesOut_.find(name);
    if (it != namesOut_.end()) return it->second;
    // Names already numbered keep working when the table is full; only new ones get 0.
    if (namesOut_.size() >= kMaxNameIds) return 0;
    uint32_t id = uint32_t(namesOut_.size() + 1);
    namesOut_.emplace(name, id);
    // The text goes out once per connection, queued on the same reliable channel ahead of the call
    // that uses it. A second call with the name sends just the number.
    Queue(MsgType::NameDef, NameDefMsg{id, name});
    return id;
}

bool NetworkClient::SendRpc(uint32_t viewId, const std::string& name, RpcTarget target, const VariantList& args) {
    if (!InRoom() || rejoining_ || !objects_.count(viewId) || !ValidName(name) || args.size() > kMaxVariantCount)
        return false;
    for (auto& a : args)
        if (auto* s = std::get_if<std::string>(&a); s && s->size() > kMaxVariantString) return false;
    // Asked for only after all other checks, so a refused call does not use up an id or send a
    // definition.
    uint32_t id = NameId(name);
    if (id == 0) return false;
    RpcMsg m;
    m.viewId = viewId;
    m.nameId = id;
    m.target = target;
    m.args = args;
    Queue(MsgType::Rpc, m);
    return true;
}

bool NetworkClient::SendStream(uint32_t viewId, std::span<const uint8_t> bytes) {
    if (rejoining_ || !IsMine(viewId) || bytes.size() > kMaxStreamBytes) return false;
    StreamMsg m;
    m.viewId = viewId;
    // The first stream of an object gets sequence 1, just above the 0 a receiver starts from. The
    // counter is kept through a rejoin, so later streams do not look stale to the others.
    m.seq = ++streamSeqOut_[viewId];
    m.bytes.assign(bytes.begin(), bytes.end());
    Queue(MsgType::Stream, m, Channel::Unreliable);
    return true;
}

const NetworkObjectInfo* NetworkClient::FindObject(uint32_t viewId) const {
    if (!InRoom()) return nullptr;
    auto it = objects_.find(viewId);
    return it == objects_.end() ? nullptr : &it->second;
}

std::optional<uint32_t> NetworkClient::OwnerOf(uint32_t viewId) const {
    const NetworkObjectInfo* o = FindObject(viewId);
    // No value means the object is unknown, whereas 0 means that the room owns it.
    if (!o) return std::nullopt;
    return o->owner;
}

bool NetworkClient::IsMine(uint32_t viewId) const {
    const NetworkObjectInfo* o = FindObject(viewId);
    // Room objects follow the master, so a master switch moves control of them without changing
    // any owner field.
    return o && (o->owner == localActor_ || (o->owner == 0 && IsMasterClient()));
}

std::vector<uint32_t> NetworkClient::ObjectIds() const {
    std::vector<uint32_t> ids;
    if (!InRoom()) return ids;
    // Gives the order in which this client added the objects, not the order of their ids.
    for (auto& [order, id] : objectOrder_) ids.push_back(id);
    return ids;
}

}  // namespace kelvane::net
