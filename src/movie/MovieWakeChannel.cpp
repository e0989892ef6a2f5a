/*
 * Carries 64-bit values between threads as datagrams over two loopback UDP sockets that are
 * connected to each other. Open must succeed before Send or Wait can work. Send encodes a value
 * into eight bytes and writes it to one socket; Wait polls the other, reads one datagram and
 * decodes it. Both socket numbers are -1 while closed, and the methods test for that.
 */
#include "movie/MovieWakeChannel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Orvix {
namespace {

// A datagram socket bound to 127.0.0.1 at a port the kernel chooses; -1 on failure.
int BoundLoopbackSocket(sockaddr_in* address, std::string* error, const char* role) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("cannot create the ") + role + " socket: " + std::strerror(errno);
        return -1;
    }
    sockaddr_in bindAddress{};
    bindAddress.sin_family = AF_INET;
    bindAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bindAddress.sin_port = 0;
    // getsockname reads this as the buffer size; the call is needed because the port is known only
    // after bind has replaced the 0.
    socklen_t length = sizeof(*address);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&bindAddress), sizeof(bindAddress)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(address), &length) != 0) {
        *error = std::string("cannot bind the ") + role + " socket to 127.0.0.1: " +
                 std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

MovieWakeChannel::~MovieWakeChannel() { Close(); }

bool MovieWakeChannel::Open(std::string* error) {
    // Opening again drops the earlier pair first, so its descriptors do not leak.
    Close();
    std::string ignored;
    if (!error) error = &ignored;
    sockaddr_in receiverAddress{};
    sockaddr_in senderAddress{};
    mReceiver = BoundLoopbackSocket(&receiverAddress, error, "server");
    if (mReceiver < 0) return false;
    // Both sockets are bound before either is connected, since each connect needs the other's
    // port.
    mSender = BoundLoopbackSocket(&senderAddress, error, "client");
    if (mSender < 0) {
        Close();
        return false;
    }
    // Pair the sockets: the sender talks only to the receiver, the receiver hears only
    // the sender.
    if (connect(mSender, reinterpret_cast<const sockaddr*>(&receiverAddress),
                sizeof(receiverAddress)) != 0 ||
        connect(mReceiver, reinterpret_cast<const sockaddr*>(&senderAddress),
                sizeof(senderAddress)) != 0) {
        *error = std::string("cannot pair the sockets: ") + std::strerror(errno);
        // Runs after the error text is built, because closing may change errno.
        Close();
        return false;
    }
    mPort = ntohs(receiverAddress.sin_port);
    mSenderPort = ntohs(senderAddress.sin_port);
    return true;
}

void MovieWakeChannel::Close() {
    if (mReceiver >= 0) ::close(mReceiver);
    if (mSender >= 0) ::close(mSender);
    // The -1 values make a second Close do nothing, which the destructor relies on after an
    // explicit one.
    mReceiver = mSender = -1;
    mPort = mSenderPort = 0;
}

void MovieWakeChannel::Encode(int64_t value, uint8_t bytes[kMessageBytes]) {
    const uint64_t bits = static_cast<uint64_t>(value);
    // Lowest byte first: 300 (0x12C) becomes 2C 01 and six zero bytes, and -1 becomes eight FF
    // bytes.
    for (size_t i = 0; i < kMessageBytes; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

bool MovieWakeChannel::Decode(const uint8_t* bytes, size_t length, int64_t* value) {
    if (!bytes || length != kMessageBytes) return false;
    uint64_t bits = 0;
    // Widened before the shift, because a byte promoted to int cannot be shifted by up to 56 bits.
    for (size_t i = 0; i < kMessageBytes; ++i) bits |= uint64_t(bytes[i]) << (8 * i);
    *value = static_cast<int64_t>(bits);
    return true;
}

bool MovieWakeChannel::Send(int64_t value) const {
    if (mSender < 0) {
        errno = EBADF;
        return false;
    }
    uint8_t bytes[kMessageBytes];
    Encode(value, bytes);
    ssize_t sent;
    do {
        // A signal can interrupt the call before anything is sent, so only EINTR is retried.
        sent = ::send(mSender, bytes, sizeof(bytes), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(sizeof(bytes));
}

MovieWakeChannel::WaitResult MovieWakeChannel::Wait(int timeoutMs, int64_t* value) const {
    if (mReceiver < 0) {
        errno = EBADF;
        return WaitResult::Error;
    }
    pollfd entry{mReceiver, POLLIN, 0};
    const int ready = poll(&entry, 1, timeoutMs);
    // An interrupted wait counts as a timeout, so Timeout can come back before timeoutMs has
    // passed.
    if (ready < 0) return errno == EINTR ? WaitResult::Timeout : WaitResult::Error;
    if (ready == 0) return WaitResult::Timeout;
    // One byte more than a message, so a longer datagram shows its true length.
    uint8_t bytes[kMessageBytes + 1];
    // MSG_TRUNC returns the datagram's full length even when it exceeds the buffer. MSG_DONTWAIT
    // keeps the call from blocking if the datagram poll announced is gone.
    const ssize_t received = ::recv(mReceiver, bytes, sizeof(bytes), MSG_DONTWAIT | MSG_TRUNC);
    if (received < 0) {
        // A refused earlier send (ICMP) or nothing left to read is no failure of the channel.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED) {
            return WaitResult::Timeout;
        }
        return WaitResult::Error;
    }
    // Decode checks the length before it touches the bytes, so an oversized count never reads past
    // the buffer; an empty datagram is Ignored too.
    return Decode(bytes, static_cast<size_t>(received), value) ? WaitResult::Value
                                                               : WaitResult::Ignored;
}

}  // namespace Orvix
