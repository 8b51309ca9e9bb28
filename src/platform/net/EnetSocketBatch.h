#pragma once
// Batched socket calls for a busy ENet host. ENet reads and writes its UDP socket one datagram
// per system call (enet_socket_receive / enet_socket_send, which the library calls through its
// symbol table). The program's definitions of those two take their place inside the library:
// while a batch's scope is open on a thread, the host's socket is read with recvmmsg into a
// queue that ENet then reads from (the owner fills it before each service, so it knows how much
// ENet is about to read), and what ENet sends is gathered and handed to the kernel with sendmmsg
// when the batch is full or its owner flushes it. Any other socket (a client's, or a
// host outside the scope) goes straight to the system as the library's own functions do.
//
// A datagram longer than the buffer ENet reads into is dropped here rather than failing the
// whole service call.
#include <cstddef>
#include <cstdint>
#include <vector>

struct iovec;

namespace kelvane::net {

class EnetSocketBatch {
public:
    // Datagrams read or written per system call at most.
    static constexpr size_t kSlots = 64;
    // The longest datagram ENet reads or writes (its protocol's largest MTU).
    static constexpr size_t kSlotBytes = 4096;

    EnetSocketBatch();
    ~EnetSocketBatch();
    EnetSocketBatch(const EnetSocketBatch&) = delete;
    EnetSocketBatch& operator=(const EnetSocketBatch&) = delete;

    // The socket the batch serves; -1: none (every call goes straight to the system).
    void SetSocket(int socket);
    int Socket() const { return socket_; }

    // Datagrams read from the socket and not yet taken by ENet.
    bool Pending() const { return readNext_ < readCount_; }
    size_t PendingCount() const { return readCount_ - readNext_; }
    // Reads what the socket holds into the queue when it is empty; true when the queue has any.
    // ENet's reads take from the queue only: the owner fills it before each service.
    bool Fill();
    // Hands every gathered datagram to the kernel.
    void FlushSends();
    // Drops what was read and not taken, and what was gathered and not sent.
    void Clear();

    struct Counters {
        uint64_t receiveCalls = 0, datagramsIn = 0;
        uint64_t sendCalls = 0, datagramsOut = 0;
        uint64_t droppedLong = 0;  // datagrams longer than a slot
    };
    const Counters& Stats() const { return counters_; }

    // While one lives, this thread's ENet calls on the batch's socket go through the batch.
    class Scope {
    public:
        explicit Scope(EnetSocketBatch& batch);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        EnetSocketBatch* previous_;
    };

    // The batch open on this thread for `socket`, or null.
    static EnetSocketBatch* ActiveFor(int socket);

    // What ENet's two calls do on the batch's socket. Same results as the library's: bytes moved,
    // 0 when the socket has nothing (or cannot take more now), -1 on an error.
    // The host is in network byte order, the port in host order (as in ENet's addresses).
    int Receive(uint32_t& host, uint16_t& port, const iovec* buffers, size_t count);
    int Send(uint32_t host, uint16_t port, const iovec* buffers, size_t count);

private:
    struct Impl;
    int socket_ = -1;
    size_t readCount_ = 0, readNext_ = 0;
    size_t sendCount_ = 0;
    std::vector<uint8_t> readBytes_, sendBytes_;
    Impl* impl_;
    Counters counters_;
};

}  // namespace kelvane::net
