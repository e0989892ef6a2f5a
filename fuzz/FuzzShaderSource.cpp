// Feeds arbitrary text to the reading of a shader source: its preparation (scrambled text,
// byte-order marks, UTF-16, line ends), the reader of its conditional lines (splices,
// comments, checked arithmetic, macros) and the version and define lines put in front. No
// GL context: nothing here reaches a driver.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "render/GLUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::unique_ptr<char[]> prepared = Orvix::PrepareShaderSource(text.data(), text.size(), "fuzz.fs");
    const char* source = prepared ? prepared.get() : text.c_str();
    std::string fault;
    const std::string assembled = Orvix::AssembleShaderSource(source, "A;B 1", nullptr, &fault);
    if (assembled.empty() && *source) __builtin_trap();  // the source never goes missing
    Orvix::AssembleShaderSource(source, nullptr, "#version 100", &fault);
    Orvix::ProgramVersionLine(source, source, "WITH_PRECISION");
    return 0;
}
