// The program's entry point.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/GLContext.h"
#include "platform/Log.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::string error;
    auto context = Orvix::OffscreenGLContext::Create(64, 64, &error);
    if (!context) {
        OV_LOGE("no GL context: %s", error.c_str());
        return 1;
    }
    OV_LOGI("GL: %s", context->Renderer().c_str());
    std::printf("The live view is not built yet: this build can only open an offscreen GL context.\n");
    return 0;
}
