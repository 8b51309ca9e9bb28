/*
 * Runs the chat itself: who is online, who watches whose status and who reads which channel.
 * OnData() charges the rate limit, decodes a datagram and hands its messages to HandleMessage(),
 * which accepts nothing but a Hello until OnHello() has welcomed the peer. peers_ owns the state
 * of a connection; users_, listedBy_ and channels_ refer to it by peer id, and Remove() clears
 * them together. Kick() erases the peer, so a Peer reference may be dead after a call that can
 * kick, BadFrame() and TakeToken() included.
 */
#include "server/chat/ChatService.h"

#include <type_traits>
#include <vector>

#include "server/chat/ChatIdentityStore.h"

namespace kelvane::chat {

namespace {

// Keeps a value on one log line: control characters are dropped, quotes and backslashes escaped.
// The cast keeps bytes from 0x80 up, which a signed char would make negative and drop.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 0x20) continue;
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

ChatService::ChatService(ChatServiceOptions options)
    : options_(std::move(options)),
      identities_(std::make_unique<ChatIdentityStore>(options_.identityPath)),
      newIdentities_(options_.newIdentityBurst, options_.newIdentitiesPerSecond) {
    if (!identities_->IsOpen()) lastError_ = identities_->lastError();
}

ChatService::~ChatService() = default;

bool ChatService::IsOpen() const { return identities_ && identities_->IsOpen(); }

void ChatService::Log(const std::string& line) const {
    if (options_.log) options_.log(line);
}

std::string ChatService::Describe(net::PeerId peer, const Peer& p) const {
    std::string s = "peer=" + std::to_string(peer);
    if (!p.user.empty()) s += " user=" + Quote(p.user);
    return s;
}

void ChatService::Send(net::PeerId peer, const ServerMessage& m) {
    if (sink_) sink_->SendToPeer(peer, net::Channel::Reliable, Encode(m));
}

void ChatService::OnConnect(net::PeerId peer, double now, uint32_t address) {
    if (peers_.count(peer)) return;
    if (peers_.size() >= options_.maxPeers) {
        Log("event=chat.refused peer=" + std::to_string(peer) + " cause=server-full");
        // This peer is not in peers_, where Kick() would look for it, so the refusal goes straight
        // to the sink.
        if (sink_) {
            sink_->SendToPeer(peer, net::Channel::Reliable,
                              Encode(Kicked{Cause::ServerFull, "the chat service is full"}));
            sink_->DropPeer(peer, Cause::ServerFull);
        }
        return;
    }
    Peer& p = peers_[peer];
    p.connectedAt = p.refilledAt = now;
    p.address = address;
    p.tokens = options_.frameBurst;
}

void ChatService::OnDisconnect(net::PeerId peer, Cause cause) {
    if (!peers_.count(peer)) return;
    Remove(peer, cause);
}

// The reason is queued before the link is dropped, and the entry is erased before the sink is told
// to drop it, so an OnDisconnect() coming back from there finds nothing to do.
void ChatService::Kick(net::PeerId peer, Cause cause, const std::string& text) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    Send(peer, Kicked{cause, text});
    Remove(peer, cause);
    if (sink_) sink_->DropPeer(peer, cause);
}

void ChatService::Remove(net::PeerId peer, Cause cause) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    // Taken out of the map before the indexes are cleaned: the entry is already gone for other
    // code, while its lists can still be walked and its user announced and logged.
    Peer p = std::move(it->second);
    peers_.erase(it);
    for (const auto& f : p.friends) {
        if (auto l = listedBy_.find(f); l != listedBy_.end()) {
            l->second.erase(peer);
            if (l->second.empty()) listedBy_.erase(l);
        }
    }
    for (const auto& c : p.channels) {
        if (auto s = channels_.find(c); s != channels_.end()) {
            s->second.erase(peer);
            if (s->second.empty()) channels_.erase(s);
        }
    }
    if (p.welcomed) {
        if (auto u = users_.find(p.user); u != users_.end() && u->second == peer) {
            users_.erase(u);
            p.status = kStatusOffline;
            PushStatus(p, false);
        }
    }
    Log("event=chat.disconnect " + Describe(peer, p) + " cause=" + CauseName(cause));
}

// Sends p's status to the peers that list it, encoding the frame once for all of them. Without
// gotMessage the text goes out empty even if p has one. The sink must not cause a change to this
// listener set while the loop runs.
void ChatService::PushStatus(const Peer& p, bool gotMessage) {
    auto l = listedBy_.find(p.user);
    if (l == listedBy_.end()) return;
    const StatusUpdate update{p.user, p.status, gotMessage, gotMessage ? p.message : std::string()};
    const auto frame = Encode(update);
    for (net::PeerId listener : l->second) {
        if (sink_) sink_->SendToPeer(listener, net::Channel::Reliable, frame);
    }
}

// The limit itself is tolerated: with maxBadFrames at 3, the fourth bad frame kicks.
void ChatService::BadFrame(net::PeerId peer, Peer& p, const char* reason) {
    ++p.badFrames;
    Log("event=chat.rejected " + Describe(peer, p) + " reason=" + Quote(reason));
    if (p.badFrames > options_.maxBadFrames) Kick(peer, Cause::BadPackets, "too many malformed messages");
}

void ChatService::Update(double now) {
    // New bindings reach the disk in batches, off the path of each hello.
    if (identities_ && identities_->Pending() > 0 && now - identitiesFlushedAt_ >= options_.identityFlushInterval) {
        // Stamped before the attempt, so a failing flush is tried again after a whole interval and
        // not on the next update.
        identitiesFlushedAt_ = now;
        if (!identities_->Flush()) Log("event=chat.error reason=" + Quote(identities_->lastError()));
    }
    // Kick() erases from peers_, which would break a loop over it, so the ids are collected first.
    std::vector<net::PeerId> late;
    for (const auto& [id, p] : peers_) {
        if (!p.welcomed && now - p.connectedAt > options_.helloTimeoutSeconds) late.push_back(id);
    }
    for (net::PeerId id : late) Kick(id, Cause::HelloTimeout, "no introduction in time");
}

void ChatService::Shutdown() {
    std::vector<net::PeerId> all;
    for (const auto& [id, p] : peers_) all.push_back(id);
    for (net::PeerId id : all) Kick(id, Cause::ServerShutdown, "the chat service is stopping");
    if (identities_) identities_->Close();
}

// A token bucket: the time since the last call refills it, up to frameBurst. With a burst of 20
// and 10 per second, 0.5 tokens become 3.5 after 0.3 s, and 2.5 once the message is paid for.
// Running short kicks the peer, so false means p no longer exists.
bool ChatService::TakeToken(net::PeerId peer, Peer& p, double now) {
    p.tokens = std::min(options_.frameBurst, p.tokens + (now - p.refilledAt) * options_.framesPerSecond);
    p.refilledAt = now;
    if (p.tokens < 1) {
        Log("event=chat.rejected " + Describe(peer, p) + " reason=\"rate limit\"");
        Kick(peer, Cause::RateLimit, "too many messages per second");
        return false;
    }
    p.tokens -= 1;
    return true;
}

void ChatService::OnData(net::PeerId peer, std::span<const uint8_t> datagram, net::Channel channel, double now) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    Peer& p = it->second;
    // Every datagram costs a token, and so does every message after its first.
    if (!TakeToken(peer, p, now)) return;
    if (channel != net::Channel::Reliable || datagram.size() > kMaxFrameBytes)
        return BadFrame(peer, p, "undecodable frame");
    bool first = true, bad = false;
    const bool framed = net::ForEachMessage(datagram, kMaxFrameBytes, [&](net::MsgType type, net::WireReader& r) {
        // The first message is covered by the token taken above, so three messages in one datagram
        // cost three. now stands still meanwhile, so nothing is refilled between them.
        if (!first && !TakeToken(peer, p, now)) return false;
        first = false;
        auto msg = DecodeClientMessage(type, r);
        if (!msg) {
            bad = true;
            return false;
        }
        HandleMessage(peer, p, *msg, now);
        // The peer may have been kicked: nothing more of its datagram counts.
        return peers_.count(peer) != 0;
    });
    // The peer may have been kicked inside the callback, which leaves p dangling, so peers_ is
    // asked before p is used. Messages ahead of an undecodable one have already taken effect.
    if ((!framed || bad) && peers_.count(peer)) BadFrame(peer, p, "undecodable frame");
}

void ChatService::HandleMessage(net::PeerId peer, Peer& p, const ClientMessage& msg, double now) {
    if (!p.welcomed) {
        if (auto* h = std::get_if<Hello>(&msg)) return OnHello(peer, p, *h, now);
        return BadFrame(peer, p, "message before introduction");
    }
    std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Hello>) {
                BadFrame(peer, p, "second introduction");
            } else if constexpr (std::is_same_v<T, AddFriends>) {
                OnAddFriends(peer, p, m.users);
            } else if constexpr (std::is_same_v<T, RemoveFriends>) {
                OnRemoveFriends(peer, p, m.users);
            } else if constexpr (std::is_same_v<T, SetStatus>) {
                OnSetStatus(peer, p, m);
            } else if constexpr (std::is_same_v<T, SendPrivate>) {
                OnPrivate(peer, p, m);
            } else if constexpr (std::is_same_v<T, Subscribe>) {
                OnSubscribe(peer, p, m.channels);
            } else if constexpr (std::is_same_v<T, Unsubscribe>) {
                OnUnsubscribe(peer, p, m.channels);
            } else {
                // Publish is the one kind left here; a type added to ClientMessage needs its own
                // branch above.
                OnPublish(peer, p, m);
            }
        },
        msg);
}

// Checks that need no storage come first, then the identity; an empty appId or appVersion option
// switches that comparison off. A refusal kicks the peer, hence the immediate returns.
void ChatService::OnHello(net::PeerId peer, Peer& p, const Hello& m, double now) {
    auto refuse = [&](Cause cause, const std::string& text) {
        Log("event=chat.refused peer=" + std::to_string(peer) + " user=" + Quote(m.userId) +
            " cause=" + CauseName(cause));
        Kick(peer, cause, text);
    };
    if (m.version != kProtocolVersion) return refuse(Cause::ProtocolMismatch, "another chat protocol version");
    if (!options_.appId.empty() && m.appId != options_.appId)
        return refuse(Cause::AppIdMismatch, "another application");
    if (!options_.appVersion.empty() && m.appVersion != options_.appVersion) {
        return refuse(Cause::VersionMismatch, "another application version");
    }
    if (!IsValidId(m.userId)) return refuse(Cause::InvalidIdentity, "the user id is malformed");
    if (m.secret.size() < kMinSecretBytes) return refuse(Cause::InvalidIdentity, "the secret is too short");
    // Asked before Check(), which would bind an unknown id at once. Ids already bound take nothing
    // from the address's allowance; an unreadable store counts as unbound here.
    if (!identities_->Contains(m.userId) && !newIdentities_.Take(p.address, now))
        return refuse(Cause::RateLimit, "too many new user ids from this address; try again later");
    switch (identities_->Check(m.userId, m.secret)) {
        case ChatIdentityStore::Result::Bound:
        case ChatIdentityStore::Result::Matched: break;
        case ChatIdentityStore::Result::Mismatch:
            return refuse(Cause::WrongSecret, "the user id " + m.userId + " belongs to another player");
        case ChatIdentityStore::Result::Error:
            Log("event=chat.error reason=" + Quote(identities_->lastError()));
            return refuse(Cause::InvalidIdentity, "the chat service cannot check the user now");
    }
    // Comes after the secret was checked, so a wrong one cannot push out the user online. The old
    // link goes through Remove(), so listeners see the user go offline and then online again from
    // PushStatus() below. p is a different entry of peers_ and has to stay valid through that
    // erase.
    if (auto old = users_.find(m.userId); old != users_.end()) {
        Kick(old->second, Cause::LoggedInElsewhere, "the same user connected again");
    }
    p.welcomed = true;
    p.user = m.userId;
    p.status = kStatusOnline;
    users_[p.user] = peer;
    Log("event=chat.connect " + Describe(peer, p) + " region=" + Quote(m.region));
    Send(peer, Welcome{p.user});
    PushStatus(p, false);
}

void ChatService::OnAddFriends(net::PeerId peer, Peer& p, const std::vector<std::string>& users) {
    size_t skipped = 0;
    bool full = false;
    for (const auto& u : users) {
        if (!IsValidId(u)) {
            ++skipped;
            continue;
        }
        // Tested before the limit, so repeating a friend does not report a full list. With a limit
        // of 100 and 99 friends, three new ids add the first, and the second ends the loop; ids
        // after it are not looked at.
        if (p.friends.count(u)) continue;
        if (p.friends.size() >= options_.maxFriends) {
            full = true;
            break;
        }
        p.friends.insert(u);
        // Recorded for offline ids as well, so that the user's later hello reaches this peer. A
        // friend already online has its status sent right away.
        listedBy_[u].insert(peer);
        if (auto online = users_.find(u); online != users_.end()) {
            const Peer& f = peers_.at(online->second);
            Send(peer, StatusUpdate{f.user, f.status, f.hasMessage, f.hasMessage ? f.message : std::string()});
        }
    }
    if (full) Send(peer, Notice{"the friend list is full (" + std::to_string(options_.maxFriends) + " friends)"});
    if (skipped) Send(peer, Notice{std::to_string(skipped) + " malformed friend id(s) ignored"});
}

void ChatService::OnRemoveFriends(net::PeerId peer, Peer& p, const std::vector<std::string>& users) {
    for (const auto& u : users) {
        // listedBy_ mirrors the friend lists, so it is touched only when the id really was on this
        // one.
        if (!p.friends.erase(u)) continue;
        if (auto l = listedBy_.find(u); l != listedBy_.end()) {
            l->second.erase(peer);
            if (l->second.empty()) listedBy_.erase(l);
        }
    }
}

void ChatService::OnSetStatus(net::PeerId peer, Peer& p, const SetStatus& m) {
    // An overlong message rejects the whole request, the status change included.
    if (m.hasMessage && m.message.size() > options_.maxTextBytes) {
        Send(peer,
             Notice{"the status message is too long (" + std::to_string(options_.maxTextBytes) + " bytes at most)"});
        return;
    }
    p.status = m.status;
    // A status without a message keeps the earlier text, which still goes to peers that add this
    // user later.
    if (m.hasMessage) {
        p.hasMessage = true;
        p.message = m.message;
    }
    PushStatus(p, m.hasMessage);
}

void ChatService::OnPrivate(net::PeerId peer, Peer& p, const SendPrivate& m) {
    if (m.text.size() > options_.maxTextBytes) {
        Send(peer, Notice{"the message is too long (" + std::to_string(options_.maxTextBytes) + " bytes at most)"});
        return;
    }
    if (!IsValidId(m.target)) {
        Send(peer, Notice{"the recipient id is malformed"});
        return;
    }
    auto target = users_.find(m.target);
    if (target == users_.end()) {
        Send(peer, Notice{m.target + " is not online"});
        return;
    }
    // The sender's name comes from the welcomed peer, not from the message. Both sides get the
    // same second field: ana writing to ben gives ana:ben, and ben's answer gives ben:ana.
    const PrivateMessage out{p.user, p.user + ":" + m.target, m.text};
    Send(target->second, out);
    // The sender sees its own message in the conversation too.
    if (target->second != peer) Send(peer, out);
}

void ChatService::OnSubscribe(net::PeerId peer, Peer& p, const std::vector<std::string>& channels) {
    Subscribed done;
    for (const auto& c : channels) {
        if (!IsValidId(c)) continue;
        if (!p.channels.count(c)) {
            // Ends the whole request, even for later names already subscribed. With a limit of 2
            // and channels a and b held, a request for a, c, b confirms a, stops at c and leaves b
            // out of the reply.
            if (p.channels.size() >= options_.maxChannelsPerUser) break;
            p.channels.insert(c);
            channels_[c].insert(peer);
        }
        done.channels.push_back(c);
    }
    Send(peer, done);
}

void ChatService::OnUnsubscribe(net::PeerId peer, Peer& p, const std::vector<std::string>& channels) {
    Unsubscribed done;
    for (const auto& c : channels) {
        // The reply names just the channels really left; a name given twice appears once, and an
        // empty reply is still sent.
        if (!p.channels.erase(c)) continue;
        if (auto s = channels_.find(c); s != channels_.end()) {
            s->second.erase(peer);
            if (s->second.empty()) channels_.erase(s);
        }
        done.channels.push_back(c);
    }
    Send(peer, done);
}

void ChatService::OnPublish(net::PeerId peer, Peer& p, const Publish& m) {
    if (m.text.size() > options_.maxTextBytes) {
        Send(peer, Notice{"the message is too long (" + std::to_string(options_.maxTextBytes) + " bytes at most)"});
        return;
    }
    if (!IsValidId(m.channel)) {
        Send(peer, Notice{"the channel name is malformed"});
        return;
    }
    auto s = channels_.find(m.channel);
    // No entry means nobody is subscribed: the text is dropped without a notice. The sender gets a
    // copy of its own message only when it is a subscriber.
    if (s == channels_.end()) return;
    const auto frame = Encode(ChannelMessage{m.channel, p.user, m.text});
    for (net::PeerId member : s->second) {
        if (sink_) sink_->SendToPeer(member, net::Channel::Reliable, frame);
    }
}

}  // namespace kelvane::chat
