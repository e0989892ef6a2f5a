// The message of the local socket: a received byte string through the whole check the
// real-time dialog applies (ParseConfigPathMessage, then the suffix check of a dropped file).
// The input's first line is a list of suffixes separated by '|', the rest is the message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "app/controllers/ConfigList.h"
#include "app/controllers/ConfigPathMessage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Orvix::Fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Orvix::Fuzz::HeaderAndBody input = Orvix::Fuzz::SplitHeaderLine(data, size);
    const std::vector<std::string> suffixes = Orvix::Fuzz::SplitFields(input.header, '|', 8);
    const std::string& received = input.body;

    (void)Orvix::ConfigPathMessageComplete(received);
    std::string parsed, parseError;
    const bool wellFormed = Orvix::ParseConfigPathMessage(received, &parsed, &parseError);
    if (!wellFormed && parseError.empty()) __builtin_trap();  // every refusal has a reason
    if (wellFormed) {
        if (parsed.empty() || parsed.size() > Orvix::kMaxConfigPathBytes) __builtin_trap();
        for (char c : parsed)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
    }

    std::string path, error;
    const bool accepted = Orvix::AcceptConfigPathMessage(received, suffixes, &path, &error);
    if (!accepted && error.empty()) __builtin_trap();
    if (accepted) {
        // Accepted means well formed with the same path and a suffix of the layer.
        if (!wellFormed || path != parsed) __builtin_trap();
        if (!Orvix::AcceptsConfigFile(path, suffixes)) __builtin_trap();
    }
    return 0;
}
