/*
 * Routes ENet's datagram traffic through a per-thread batch, so that up to 64 datagrams cross into
 * the kernel in one call. The two global functions at the end look up the thread's open batch for
 * the socket and use it, or pass on to the library's own versions. On the way in, Fill loads a
 * queue with recvmmsg and Receive hands it out one datagram at a time. On the way out, Send copies
 * into slots that FlushSends gives to sendmmsg. Opening a Scope makes a batch active, and closing
 * it flushes what was gathered.
 */
#include "platform/net/EnetSocketBatch.h"

#include <dlfcn.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kelvane::net {

namespace {

// The batch of the innermost Scope open on this thread. Other threads see their own value, so
// their ENet calls never land in this batch.
thread_local EnetSocketBatch* gActive = nullptr;

sockaddr_in ToSockaddr(uint32_t host, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The host is already in network byte order and is copied as it stands; only the port needs
    // converting.
    a.sin_addr.s_addr = host;
    a.sin_port = htons(port);
    return a;
}

// One datagram's header for recvmmsg or sendmmsg: its peer's address and its one buffer.
void PointAt(mmsghdr& slot, sockaddr_in& peer, iovec& bytes) {
    // Rebuilt before every call because the kernel writes the address length, flags and byte count
    // back into the header.
    slot = mmsghdr{};
    slot.msg_hdr.msg_name = &peer;
    slot.msg_hdr.msg_namelen = sizeof(sockaddr_in);
    slot.msg_hdr.msg_iov = &bytes;
    slot.msg_hdr.msg_iovlen = 1;
}

// Straight to the system, as the library does when no batch serves the socket.
int PlainSend(int socket, const ENetAddress* address, const ENetBuffer* buffers, size_t count) {
    msghdr m{};
    sockaddr_in to{};
    if (address) {
        to = ToSockaddr(address->host, address->port);
        m.msg_name = &to;
        m.msg_namelen = sizeof to;
    }
    // On Unix ENetBuffer has the layout of iovec, a pointer followed by a size_t length, so the
    // array can be passed without copying.
    m.msg_iov = reinterpret_cast<iovec*>(const_cast<ENetBuffer*>(buffers));
    m.msg_iovlen = count;
    const ssize_t sent = ::sendmsg(socket, &m, MSG_NOSIGNAL);
    // A full socket buffer counts as 0 bytes sent, not as an error, which is how ENet expects it.
    if (sent < 0) return errno == EWOULDBLOCK ? 0 : -1;
    return int(sent);
}

int PlainReceive(int socket, ENetAddress* address, ENetBuffer* buffers, size_t count) {
    msghdr m{};
    sockaddr_in from{};
    m.msg_name = &from;
    m.msg_namelen = sizeof from;
    m.msg_iov = reinterpret_cast<iovec*>(buffers);
    m.msg_iovlen = count;
    const ssize_t got = ::recvmsg(socket, &m, MSG_NOSIGNAL);
    if (got < 0) return errno == EWOULDBLOCK ? 0 : -1;
    if (m.msg_flags & MSG_TRUNC) return -1;
    if (address) {
        address->host = from.sin_addr.s_addr;
        address->port = ntohs(from.sin_port);
    }
    return int(got);
}

// The library's own definitions, found behind the program's.
using SendFn = int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, size_t);
using ReceiveFn = int (*)(ENetSocket, ENetAddress*, ENetBuffer*, size_t);

// RTLD_NEXT skips this program's own enet_socket_send, which would otherwise call itself without
// end. The lookup runs once, and PlainSend steps in when no later definition is found.
SendFn LibrarySend() {
    static const SendFn fn = [] {
        auto* found = reinterpret_cast<SendFn>(dlsym(RTLD_NEXT, "enet_socket_send"));
        return found ? found : &PlainSend;
    }();
    return fn;
}

ReceiveFn LibraryReceive() {
    static const ReceiveFn fn = [] {
        auto* found = reinterpret_cast<ReceiveFn>(dlsym(RTLD_NEXT, "enet_socket_receive"));
        return found ? found : &PlainReceive;
    }();
    return fn;
}

}  // namespace

// Index i in each read array, and likewise in each send array, belongs to one datagram. The
// headers hold pointers into the neighbouring arrays, so those must stay in place during a call.
struct EnetSocketBatch::Impl {
    mmsghdr readMsgs[kSlots];
    iovec readIov[kSlots];
    sockaddr_in readFrom[kSlots];
    mmsghdr sendMsgs[kSlots];
    iovec sendIov[kSlots];
    sockaddr_in sendTo[kSlots];
};

EnetSocketBatch::EnetSocketBatch()
    : readBytes_(kSlots * kSlotBytes), sendBytes_(kSlots * kSlotBytes), impl_(new Impl{}) {}

EnetSocketBatch::~EnetSocketBatch() {
    if (gActive == this) gActive = nullptr;
    delete impl_;
}

void EnetSocketBatch::SetSocket(int socket) {
    // Emptied first, so datagrams gathered for the old socket cannot leave through the new one.
    Clear();
    socket_ = socket;
}

void EnetSocketBatch::Clear() {
    readCount_ = readNext_ = 0;
    sendCount_ = 0;
}

bool EnetSocketBatch::Fill() {
    // A refill starts at slot 0 and would overwrite datagrams that have not been taken yet.
    if (Pending()) return true;
    readCount_ = readNext_ = 0;
    if (socket_ < 0) return false;
    for (size_t i = 0; i < kSlots; ++i) {
        impl_->readIov[i] = {readBytes_.data() + i * kSlotBytes, kSlotBytes};
        PointAt(impl_->readMsgs[i], impl_->readFrom[i], impl_->readIov[i]);
    }
    int got;
    do {
        // Takes what has already arrived and never blocks, so fewer than kSlots may come back.
        got = ::recvmmsg(socket_, impl_->readMsgs, kSlots, MSG_DONTWAIT, nullptr);
    } while (got < 0 && errno == EINTR);
    ++counters_.receiveCalls;
    if (got <= 0) return false;
    readCount_ = size_t(got);
    counters_.datagramsIn += readCount_;
    return true;
}

int EnetSocketBatch::Receive(uint32_t& host, uint16_t& port, const iovec* buffers, size_t count) {
    while (Pending()) {
        const size_t i = readNext_++;
        const mmsghdr& got = impl_->readMsgs[i];
        size_t room = 0;
        for (size_t b = 0; b < count; ++b) room += buffers[b].iov_len;
        // An overlong datagram is skipped and the next one tried, so 0 comes back only once the
        // queue holds nothing usable.
        if ((got.msg_hdr.msg_flags & MSG_TRUNC) || got.msg_len > room) {
            ++counters_.droppedLong;
            continue;
        }
        const uint8_t* from = readBytes_.data() + i * kSlotBytes;
        size_t left = got.msg_len;
        for (size_t b = 0; b < count && left > 0; ++b) {
            const size_t n = std::min(left, buffers[b].iov_len);
            std::memcpy(buffers[b].iov_base, from, n);
            from += n, left -= n;
        }
        host = impl_->readFrom[i].sin_addr.s_addr;
        port = ntohs(impl_->readFrom[i].sin_port);
        return int(got.msg_len);
    }
    return 0;
}

int EnetSocketBatch::Send(uint32_t host, uint16_t port, const iovec* buffers, size_t count) {
    size_t total = 0;
    for (size_t b = 0; b < count; ++b) total += buffers[b].iov_len;
    // Nothing ENet builds is longer than a slot; anything else goes on its own.
    if (total > kSlotBytes) {
        ENetAddress to{host, port};
        return PlainSend(socket_, &to, reinterpret_cast<const ENetBuffer*>(buffers), count);
    }
    // Keeps the slot index below kSlots: with 64 gathered, the flush resets the count and this
    // datagram takes slot 0.
    if (sendCount_ == kSlots) FlushSends();
    const size_t i = sendCount_++;
    uint8_t* into = sendBytes_.data() + i * kSlotBytes;
    for (size_t b = 0; b < count; ++b) {
        std::memcpy(into, buffers[b].iov_base, buffers[b].iov_len);
        into += buffers[b].iov_len;
    }
    impl_->sendTo[i] = ToSockaddr(host, port);
    impl_->sendIov[i] = {sendBytes_.data() + i * kSlotBytes, total};
    // Reports the full length although nothing has left yet; a refusal by the kernel shows up only
    // in FlushSends and never reaches ENet.
    return int(total);
}

void EnetSocketBatch::FlushSends() {
    for (size_t i = 0; i < sendCount_; ++i) PointAt(impl_->sendMsgs[i], impl_->sendTo[i], impl_->sendIov[i]);
    // A datagram the kernel refuses is lost, as it would be on its own; the rest still go.
    for (size_t done = 0; done < sendCount_;) {
        // sendmmsg stops at the first datagram it cannot send and reports an error only when that
        // one is first in line. With 10 gathered and the third refused, the calls return 2, then
        // -1 (which skips the third), then 7.
        const int sent = ::sendmmsg(socket_, impl_->sendMsgs + done, unsigned(sendCount_ - done), MSG_NOSIGNAL);
        ++counters_.sendCalls;
        if (sent > 0) {
            done += size_t(sent);
            counters_.datagramsOut += size_t(sent);
        } else if (errno != EINTR) {
            ++done;
        }
    }
    sendCount_ = 0;
}

// Remembers the batch that was active before, so scopes can nest and must close in reverse order.
EnetSocketBatch::Scope::Scope(EnetSocketBatch& batch) : previous_(gActive) { gActive = &batch; }

EnetSocketBatch::Scope::~Scope() {
    if (gActive) gActive->FlushSends();
    gActive = previous_;
}

EnetSocketBatch* EnetSocketBatch::ActiveFor(int socket) {
    // The check for a negative socket keeps a batch without one from matching an invalid handle of
    // -1.
    return gActive && gActive->socket_ >= 0 && gActive->socket_ == socket ? gActive : nullptr;
}

}  // namespace kelvane::net

// The library's two socket calls, replaced for the whole program (see EnetSocketBatch.h).
int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers, size_t count) {
    // A send without an address has no destination to store in a slot, so it takes the library's
    // path.
    if (auto* batch = kelvane::net::EnetSocketBatch::ActiveFor(socket); batch && address)
        return batch->Send(address->host, address->port, reinterpret_cast<const iovec*>(buffers), count);
    return kelvane::net::LibrarySend()(socket, address, buffers, count);
}

int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t count) {
    if (auto* batch = kelvane::net::EnetSocketBatch::ActiveFor(socket)) {
        ENetAddress from{};
        // Reads the queue alone: 0 means the queue has run out, even if more datagrams wait in the
        // socket.
        const int got = batch->Receive(from.host, from.port, reinterpret_cast<const iovec*>(buffers), count);
        if (got > 0 && address) *address = from;
        return got;
    }
    return kelvane::net::LibraryReceive()(socket, address, buffers, count);
}
