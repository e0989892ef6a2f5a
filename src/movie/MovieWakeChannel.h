#pragma once
// The private wake-up channel of one movie player: a pair of UDP sockets on 127.0.0.1.
//
// The receiving socket is bound to port 0, so the kernel picks a free port and two
// players (or two running copies of the program) never collide; the sending socket is
// bound the same way. Each socket is connected to the other, so the sender can reach only
// the receiver's port and the kernel drops datagrams from any other sender before they
// reach the receiver. One message is one datagram of exactly 8 bytes: a signed 64-bit
// little-endian value (a requested frame number, 1 = first frame, or a negative value
// meaning stop). A datagram of any other length is ignored.
//
// Send may be called from any thread; Wait from one thread at a time. Close only after
// every thread that uses the channel has ended.
#include <cstdint>
#include <string>

namespace Orvix {

class MovieWakeChannel {
public:
    static constexpr int64_t kStop = -1;
    static constexpr size_t kMessageBytes = 8;

    enum class WaitResult { Value, Timeout, Ignored, Error };

    MovieWakeChannel() = default;
    ~MovieWakeChannel();
    MovieWakeChannel(const MovieWakeChannel&) = delete;
    MovieWakeChannel& operator=(const MovieWakeChannel&) = delete;

    // Creates and binds both sockets. False with a plain reason in *error.
    bool Open(std::string* error);
    void Close();
    bool IsOpen() const { return mReceiver >= 0 && mSender >= 0; }

    // Sends one value to the receiving socket; false (errno kept) when it cannot be sent.
    bool Send(int64_t value) const;
    // Waits up to timeoutMs for one datagram. Value: *value holds it; Ignored: a datagram
    // of the wrong length was read and dropped; Error: the socket failed (errno kept).
    WaitResult Wait(int timeoutMs, int64_t* value) const;

    // The receiving socket's port (host order), 0 when closed.
    uint16_t Port() const { return mPort; }
    // The sending socket's port (host order), 0 when closed.
    uint16_t SenderPort() const { return mSenderPort; }

    // The value of an 8-byte message; false for any other length.
    static bool Decode(const uint8_t* bytes, size_t length, int64_t* value);
    static void Encode(int64_t value, uint8_t bytes[kMessageBytes]);

private:
    int mReceiver = -1;
    int mSender = -1;
    uint16_t mPort = 0;
    uint16_t mSenderPort = 0;
};

}  // namespace Orvix
