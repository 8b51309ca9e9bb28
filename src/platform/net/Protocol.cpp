/*
 * Turns the protocol's message structs into payload bytes and back, and packs payloads into
 * datagrams. An outgoing message goes through its Encode into DatagramPacker, which frames it
 * behind a type byte and a length. An incoming datagram goes through ForEachMessage, which gives a
 * callback one reader per payload for the matching Decode. Payloads carry no field tags, so the
 * order of statements in an Encode is the wire format and its Decode must change with it. Limits
 * are tested in the Decode bodies and not in the Encode bodies, so senders must stay within them.
 */
#include "platform/net/Protocol.h"

namespace kelvane::net {

// The switch has no default, so compilers that warn about unhandled enumerators point here when a
// cause is added. A number outside the enum falls through to "Unknown".
const char* ToString(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::None: return "None";
        case DisconnectCause::ClientRequest: return "ClientRequest";
        case DisconnectCause::ConnectionLost: return "ConnectionLost";
        case DisconnectCause::ConnectFailed: return "ConnectFailed";
        case DisconnectCause::ProtocolMismatch: return "ProtocolMismatch";
        case DisconnectCause::AppIdMismatch: return "AppIdMismatch";
        case DisconnectCause::VersionMismatch: return "VersionMismatch";
        case DisconnectCause::InvalidIdentity: return "InvalidIdentity";
        case DisconnectCause::WrongSecret: return "WrongSecret";
        case DisconnectCause::ServerFull: return "ServerFull";
        case DisconnectCause::HelloTimeout: return "HelloTimeout";
        case DisconnectCause::RateLimit: return "RateLimit";
        case DisconnectCause::MessageTooLarge: return "MessageTooLarge";
        case DisconnectCause::BadPackets: return "BadPackets";
        case DisconnectCause::ServerShutdown: return "ServerShutdown";
        case DisconnectCause::LoggedInElsewhere: return "LoggedInElsewhere";
        case DisconnectCause::TooManyRefusals: return "TooManyRefusals";
    }
    return "Unknown";
}

const char* ToString(JoinError error) {
    switch (error) {
        case JoinError::NoMatch: return "NoMatch";
        case JoinError::NotFound: return "NotFound";
        case JoinError::RoomFull: return "RoomFull";
        case JoinError::RoomClosed: return "RoomClosed";
        case JoinError::NameTaken: return "NameTaken";
        case JoinError::TooManyRooms: return "TooManyRooms";
        case JoinError::InvalidRequest: return "InvalidRequest";
        case JoinError::AlreadyInRoom: return "AlreadyInRoom";
        case JoinError::NotInLobbyState: return "NotInLobbyState";
    }
    return "Unknown";
}

namespace {

// Writes the components in the order x, y, z, which ReadVec3 repeats.
void WriteVec3(WireWriter& w, const NetVec3& v) {
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
}
// Each component is read in its own statement because the reader advances with every call. As
// arguments of one function call, the three reads could run in any order.
NetVec3 ReadVec3(WireReader& r) {
    NetVec3 v;
    v.x = r.F32();
    v.y = r.F32();
    v.z = r.F32();
    return v;
}
// The last test of every decoder that owns a whole payload: bytes left over make the message
// malformed. Decoders call Fail on a bad value and then return this, so they depend on AtEnd being
// false for a failed reader.
bool Done(WireReader& r) { return r.AtEnd(); }

}  // namespace

void Encode(WireWriter&, const EmptyMsg&) {}
// Reads nothing, so a payload of even one byte is refused.
bool Decode(WireReader& r, EmptyMsg&) { return Done(r); }

void Encode(WireWriter& w, const HelloMsg& m) {
    w.U8(m.protocol);
    w.String(m.appId);
    w.String(m.gameVersion);
    w.String(m.userId);
    w.String(m.nickname);
    w.String(m.secret);
}
// Fields are read in the order Encode wrote them, each string with its own length limit. The
// protocol number is only stored here; comparing it with the supported one is left to the caller.
bool Decode(WireReader& r, HelloMsg& m) {
    m.protocol = r.U8();
    m.appId = r.String(kMaxIdLen);
    m.gameVersion = r.String(kMaxVersionLen);
    m.userId = r.String(kMaxIdLen);
    m.nickname = r.String(kMaxNicknameLen);
    m.secret = r.String(kMaxSecretLen);
    return Done(r);
}

void Encode(WireWriter& w, const RefusedMsg& m) { w.U8(uint8_t(m.cause)); }
bool Decode(WireReader& r, RefusedMsg& m) {
    uint8_t c = r.U8();
    // Causes run from 0 to 16 (TooManyRefusals), so 17 fails. The cast below still stores the
    // value, so m means nothing once Decode has returned false.
    if (c > kMaxDisconnectCause) r.Fail();
    m.cause = DisconnectCause(c);
    return Done(r);
}

void Encode(WireWriter& w, const RoomOptions& m) {
    w.U8(m.maxPlayers);
    // Packs four flags into one byte: open is bit 0, visible bit 1, publishUserIds bit 2 and
    // cleanupOnLeave bit 3. The default options give 1 + 2 + 8 = 11.
    w.U8(uint8_t((m.open ? 1 : 0) | (m.visible ? 2 : 0) | (m.publishUserIds ? 4 : 0) | (m.cleanupOnLeave ? 8 : 0)));
}
bool Decode(WireReader& r, RoomOptions& m) {
    m.maxPlayers = r.U8();
    uint8_t f = r.U8();
    // The upper four bits have no meaning and must be zero, so 16 is refused rather than ignored.
    // A fifth flag needs this mask narrowed along with the new bit.
    if (f & 0xF0) r.Fail();
    m.open = f & 1;
    m.visible = f & 2;
    m.publishUserIds = f & 4;
    m.cleanupOnLeave = f & 8;
    // Options sit in the middle of larger messages, with more fields behind them, so this checks
    // only that the reads succeeded and leaves the end-of-payload test to the enclosing Decode.
    return r.Ok();
}

void Encode(WireWriter& w, const CreateRoomMsg& m) {
    w.String(m.name);
    Encode(w, m.options);
    w.String(m.nickname);
    WritePropertyMap(w, m.props);
}
bool Decode(WireReader& r, CreateRoomMsg& m) {
    m.name = r.String(kMaxIdLen);
    // The result can be dropped because a failure stays recorded in the reader, where the closing
    // Done has to pick it up.
    Decode(r, m.options);
    m.nickname = r.String(kMaxNicknameLen);
    ReadPropertyMap(r, m.props);
    return Done(r);
}

void Encode(WireWriter& w, const JoinRoomMsg& m) {
    w.String(m.name);
    w.Bool(m.createIfAbsent);
    Encode(w, m.options);
    w.String(m.nickname);
    WritePropertyMap(w, m.props);
}
bool Decode(WireReader& r, JoinRoomMsg& m) {
    m.name = r.String(kMaxIdLen);
    m.createIfAbsent = r.Bool();
    // The options are on the wire even when createIfAbsent is false, so they are read
    // unconditionally to keep the following fields aligned.
    Decode(r, m.options);
    m.nickname = r.String(kMaxNicknameLen);
    ReadPropertyMap(r, m.props);
    return Done(r);
}

void Encode(WireWriter& w, const JoinRandomMsg& m) {
    w.String(m.nickname);
    WritePropertyMap(w, m.props);
}
bool Decode(WireReader& r, JoinRandomMsg& m) {
    m.nickname = r.String(kMaxNicknameLen);
    ReadPropertyMap(r, m.props);
    return Done(r);
}

void Encode(WireWriter& w, const ActorMsg& m) { w.VarU32(m.actor); }
bool Decode(WireReader& r, ActorMsg& m) {
    m.actor = r.VarU32Max(kMaxActor);
    return Done(r);
}

void Encode(WireWriter& w, const RoomFlagsMsg& m) { w.U8(uint8_t((m.open ? 1 : 0) | (m.visible ? 2 : 0))); }
bool Decode(WireReader& r, RoomFlagsMsg& m) {
    uint8_t f = r.U8();
    // Only bits 0 and 1 are defined, at the same positions as in RoomOptions. An open but hidden
    // room is 1, and a byte of 4 fails.
    if (f & 0xFC) r.Fail();
    m.open = f & 1;
    m.visible = f & 2;
    return Done(r);
}

void Encode(WireWriter& w, const PropertiesMsg& m) {
    w.VarU32(m.actor);
    WritePropertyMap(w, m.props);
}
bool Decode(WireReader& r, PropertiesMsg& m) {
    m.actor = r.VarU32Max(kMaxActor);
    ReadPropertyMap(r, m.props);
    return Done(r);
}

void Encode(WireWriter& w, const FindFriendsMsg& m) {
    w.VarU32(uint32_t(m.userIds.size()));
    for (const auto& id : m.userIds) w.String(id);
}
bool Decode(WireReader& r, FindFriendsMsg& m) {
    uint32_t n = r.VarU32Max(kMaxFriendQuery);
    m.userIds.clear();
    // Checking r.Ok() on every pass stops the loop at the first failed read, so a short payload
    // that claims many ids does not fill the list with blanks. The entry that failed may already
    // be in the list, which is harmless only if callers discard m on false.
    for (uint32_t i = 0; i < n && r.Ok(); ++i) m.userIds.push_back(r.String(kMaxIdLen));
    return Done(r);
}

void Encode(WireWriter& w, const FriendListMsg& m) {
    w.VarU32(uint32_t(m.friends.size()));
    for (const auto& f : m.friends) {
        w.String(f.userId);
        w.Bool(f.online);
        w.String(f.roomName);
    }
}
bool Decode(WireReader& r, FriendListMsg& m) {
    uint32_t n = r.VarU32Max(kMaxFriendQuery);
    m.friends.clear();
    for (uint32_t i = 0; i < n && r.Ok(); ++i) {
        FriendEntry f;
        f.userId = r.String(kMaxIdLen);
        f.online = r.Bool();
        f.roomName = r.String(kMaxIdLen);
        m.friends.push_back(std::move(f));
    }
    return Done(r);
}

void Encode(WireWriter& w, const SceneMsg& m) { w.String(m.name); }
bool Decode(WireReader& r, SceneMsg& m) {
    m.name = r.String(kMaxSceneLen);
    // A scene message without a name is refused even though its bytes are well-formed.
    return Done(r) && !m.name.empty();
}

void Encode(WireWriter& w, const InstantiateMsg& m) {
    w.VarU32(m.viewId);
    w.String(m.templateName);
    w.Bool(m.roomObject);
    WriteVec3(w, m.position);
    WriteVec3(w, m.rotation);
    WriteVariantList(w, m.data);
}
bool Decode(WireReader& r, InstantiateMsg& m) {
    // View ids use the full 32-bit range, unlike actor numbers, because an id is actor * 1000000 +
    // n: object 7 of actor 3 is 3000007. Zero is refused at the end, so it can stand for no view.
    m.viewId = r.VarU32();
    m.templateName = r.String(kMaxIdLen);
    m.roomObject = r.Bool();
    m.position = ReadVec3(r);
    m.rotation = ReadVec3(r);
    ReadVariantList(r, m.data);
    return Done(r) && m.viewId != 0 && !m.templateName.empty();
}

void Encode(WireWriter& w, const ObjectCreatedMsg& m) {
    w.VarU32(m.viewId);
    w.String(m.templateName);
    w.VarU32(m.owner);
    WriteVec3(w, m.position);
    WriteVec3(w, m.rotation);
    WriteVariantList(w, m.data);
}
bool Decode(WireReader& r, ObjectCreatedMsg& m) {
    m.viewId = r.VarU32();
    m.templateName = r.String(kMaxIdLen);
    // Owner 0 is accepted here since it marks a room object, while viewId 0 is not.
    m.owner = r.VarU32Max(kMaxActor);
    m.position = ReadVec3(r);
    m.rotation = ReadVec3(r);
    ReadVariantList(r, m.data);
    return Done(r) && m.viewId != 0 && !m.templateName.empty();
}

void Encode(WireWriter& w, const ViewMsg& m) { w.VarU32(m.viewId); }
bool Decode(WireReader& r, ViewMsg& m) {
    m.viewId = r.VarU32();
    return Done(r) && m.viewId != 0;
}

void Encode(WireWriter& w, const NameDefMsg& m) {
    w.VarU32(m.id);
    w.String(m.name);
}
bool Decode(WireReader& r, NameDefMsg& m) {
    m.id = r.VarU32Max(kMaxNameIds);
    m.name = r.String(kMaxIdLen);
    // Id 0 is refused here and in both call messages, so a zero nameId can never refer to a
    // defined name.
    return Done(r) && m.id != 0 && !m.name.empty();
}

void Encode(WireWriter& w, const RpcMsg& m) {
    w.VarU32(m.viewId);
    w.VarU32(m.nameId);
    w.U8(uint8_t(m.target));
    WriteVariantList(w, m.args);
}
bool Decode(WireReader& r, RpcMsg& m) {
    m.viewId = r.VarU32();
    m.nameId = r.VarU32Max(kMaxNameIds);
    uint8_t t = r.U8();
    // AllBuffered (2) is the highest target, so 3 fails. A target added after it must also raise
    // this bound.
    if (t > uint8_t(RpcTarget::AllBuffered)) r.Fail();
    m.target = RpcTarget(t);
    ReadVariantList(r, m.args);
    return Done(r) && m.viewId != 0 && m.nameId != 0;
}

void Encode(WireWriter& w, const RpcFromMsg& m) {
    w.VarU32(m.viewId);
    w.VarU32(m.sender);
    w.VarU32(m.nameId);
    WriteVariantList(w, m.args);
}
bool Decode(WireReader& r, RpcFromMsg& m) {
    m.viewId = r.VarU32();
    m.sender = r.VarU32Max(kMaxActor);
    m.nameId = r.VarU32Max(kMaxNameIds);
    ReadVariantList(r, m.args);
    return Done(r) && m.viewId != 0 && m.nameId != 0;
}

void Encode(WireWriter& w, const StreamMsg& m) {
    w.VarU32(m.viewId);
    w.VarU32(m.seq);
    w.Blob(m.bytes);
}
bool Decode(WireReader& r, StreamMsg& m) {
    m.viewId = r.VarU32();
    m.seq = r.VarU32();
    auto b = r.Blob(kMaxStreamBytes);
    // Copies the bytes into the message, so m stays usable after the reader's buffer is reused.
    m.bytes.assign(b.begin(), b.end());
    return Done(r) && m.viewId != 0;
}

void Encode(WireWriter& w, const StreamFromMsg& m) {
    w.VarU32(m.viewId);
    w.VarU32(m.sender);
    w.VarU32(m.seq);
    w.Blob(m.bytes);
}
bool Decode(WireReader& r, StreamFromMsg& m) {
    m.viewId = r.VarU32();
    m.sender = r.VarU32Max(kMaxActor);
    m.seq = r.VarU32();
    auto b = r.Blob(kMaxStreamBytes);
    m.bytes.assign(b.begin(), b.end());
    return Done(r) && m.viewId != 0;
}

void Encode(WireWriter& w, const PingMsg& m) { w.U32(m.timeMs); }
bool Decode(WireReader& r, PingMsg& m) {
    m.timeMs = r.U32();
    return Done(r);
}

void Encode(WireWriter& w, const JoinFailedMsg& m) {
    w.U8(uint8_t(m.op));
    w.U8(uint8_t(m.error));
}
bool Decode(WireReader& r, JoinFailedMsg& m) {
    uint8_t op = r.U8();
    uint8_t err = r.U8();
    // Both bytes are compared with the last enumerator of their enum before they are used: op 5 or
    // error 9 fails. Appending an enumerator to either enum means updating this line.
    if (op > uint8_t(JoinOp::Rejoin) || err > uint8_t(JoinError::NotInLobbyState)) r.Fail();
    m.op = JoinOp(op);
    m.error = JoinError(err);
    return Done(r);
}

void Encode(WireWriter& w, const PlayerRecord& m) {
    w.VarU32(m.actor);
    w.String(m.userId);
    w.String(m.nickname);
    WritePropertyMap(w, m.props);
}
bool Decode(WireReader& r, PlayerRecord& m) {
    m.actor = r.VarU32Max(kMaxActor);
    m.userId = r.String(kMaxIdLen);
    m.nickname = r.String(kMaxNicknameLen);
    ReadPropertyMap(r, m.props);
    // Marks the reader as failed instead of just returning false, because RoomJoinedMsg's loop
    // only skips a record on false. The failed reader ends that loop and rejects the whole
    // message.
    if (m.actor == 0) r.Fail();
    // Another record may follow in a member list, so leftover bytes are not an error at this
    // level.
    return r.Ok();
}

void Encode(WireWriter& w, const RoomJoinedMsg& m) {
    w.String(m.name);
    w.VarU32(m.localActor);
    w.VarU32(m.master);
    Encode(w, m.options);
    w.VarU32(uint32_t(m.players.size()));
    for (const auto& p : m.players) Encode(w, p);
}
bool Decode(WireReader& r, RoomJoinedMsg& m) {
    m.name = r.String(kMaxIdLen);
    m.localActor = r.VarU32Max(kMaxActor);
    m.master = r.VarU32Max(kMaxActor);
    Decode(r, m.options);
    uint32_t n = r.VarU32Max(kMaxPlayersInRecord);
    m.players.clear();
    for (uint32_t i = 0; i < n && r.Ok(); ++i) {
        PlayerRecord p;
        if (Decode(r, p)) m.players.push_back(std::move(p));
    }
    // The local actor must be nonzero, but nothing here checks that it, or the master, appears
    // among the players.
    return Done(r) && m.localActor != 0;
}

void Encode(WireWriter& w, const PlayerLeftMsg& m) {
    w.VarU32(m.actor);
    w.VarU32(m.master);
}
bool Decode(WireReader& r, PlayerLeftMsg& m) {
    m.actor = r.VarU32Max(kMaxActor);
    m.master = r.VarU32Max(kMaxActor);
    return Done(r) && m.actor != 0;
}

void Encode(WireWriter& w, const RejoinRoomMsg& m) {
    w.String(m.name);
    w.VarU32(m.actor);
}
bool Decode(WireReader& r, RejoinRoomMsg& m) {
    m.name = r.String(kMaxIdLen);
    m.actor = r.VarU32Max(kMaxActor);
    return Done(r) && !m.name.empty() && m.actor != 0;
}

void Encode(WireWriter& w, const PlayerAwayMsg& m) {
    w.VarU32(m.actor);
    w.Bool(m.away);
}
bool Decode(WireReader& r, PlayerAwayMsg& m) {
    m.actor = r.VarU32Max(kMaxActor);
    m.away = r.Bool();
    return Done(r) && m.actor != 0;
}

void Encode(WireWriter& w, const RedirectMsg& m) { w.VarU32(m.port); }
bool Decode(WireReader& r, RedirectMsg& m) {
    // The upper bound keeps the cast lossless; without it 70000 would quietly become port 4464.
    m.port = uint16_t(r.VarU32Max(65535));
    return Done(r) && m.port != 0;
}

void DatagramPacker::AddRaw(MsgType type, std::span<const uint8_t> payload) {
    // Frame size: type byte + length prefix (at most 5 bytes) + payload.
    const size_t frame = 1 + 5 + payload.size();
    // Starts a new datagram when none is open or the worst-case frame would not fit. With a limit
    // of 1200 and 1000 bytes used, a payload of 194 still fits (1000 + 200), but 195 opens the
    // next one. The size is not tested again after that, which is how an oversized message gets
    // its own datagram.
    if (used_ == 0 || buffers_[used_ - 1].size() + frame > max_) {
        if (used_ == buffers_.size()) buffers_.emplace_back();
        // The version byte must come first in each datagram, since ForEachMessage checks it before
        // anything else. This relies on spare buffers being empty, which Clear ensures.
        buffers_[used_++].push_back(kProtocolVersion);
    }
    WireWriter w(buffers_[used_ - 1]);
    w.U8(uint8_t(type));
    w.Blob(payload);
    ++messages_;
}

void DatagramPacker::Clear() {
    // Emptying a vector keeps its capacity, so later messages reuse the memory. Buffers past used_
    // are already empty and need no visit.
    for (size_t i = 0; i < used_; ++i) buffers_[i].clear();
    used_ = 0;
    messages_ = 0;
}

std::vector<std::vector<uint8_t>> DatagramPacker::Take() {
    std::vector<std::vector<uint8_t>> out;
    out.reserve(used_);
    // Copies each datagram rather than moving it, so the packer keeps its own buffers and their
    // capacity for the next round.
    for (size_t i = 0; i < used_; ++i) out.push_back(buffers_[i]);
    Clear();
    return out;
}

bool ForEachMessage(std::span<const uint8_t> datagram, size_t maxMessage,
                    const std::function<bool(MsgType, WireReader&)>& fn) {
    WireReader r(datagram);
    if (r.U8() != kProtocolVersion || !r.Ok()) return false;
    if (r.AtEnd()) return false;  // a datagram carries at least one message
    while (!r.AtEnd()) {
        uint8_t type = r.U8();
        auto payload = r.Blob(maxMessage);
        if (!r.Ok()) return false;
        // Each message gets a reader over its own payload only, so a decoder cannot run into the
        // next frame and its end-of-payload test refers to this message alone.
        WireReader body(payload);
        // The type byte is not checked against the enum, so fn must cope with values that have no
        // enumerator.
        if (!fn(MsgType(type), body)) return true;
    }
    return true;
}

}  // namespace kelvane::net
