// The offscreen context renders: a scissored clear and a drawn triangle-strip quad land
// where they should, read back through the view framebuffer.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/Processors.h"
#include "support/GLTest.h"

namespace Orvix::Test {
namespace {

using GLContextTest = GLTest;

TEST_F(GLContextTest, ReportsRendererAndViewFramebuffer) {
    EXPECT_NE(GLPlatform::ViewFramebuffer(), 0u);
    EXPECT_FALSE(SharedGLContext()->Renderer().empty());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

TEST_F(GLContextTest, ClearAndQuadReadBack) {
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(10, 20, 30, 40);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    // A quad over the right half in the fixed-function pipeline (compatibility profile).
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
    const GLfloat quad[] = {0.0f, -1.0f, 1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);

    const struct {
        int x, y;
        std::array<uint8_t, 4> rgba;
    } cases[] = {
        {5, 5, {0, 0, 255, 255}},       // outside the scissor box, left half
        {10, 20, {255, 0, 0, 255}},     // first pixel of the scissor box
        {39, 59, {255, 0, 0, 255}},     // last pixel of the scissor box
        {40, 60, {0, 0, 255, 255}},     // just past it
        {200, 100, {0, 255, 0, 255}},   // right half: the quad
        {127, 100, {0, 0, 255, 255}},   // last column of the left half
        {128, 100, {0, 255, 0, 255}},   // first column of the right half
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadPixel(c.x, c.y), c.rgba) << "at " << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace Orvix::Test

namespace Orvix::Test {
namespace {

// The renderer's thread count follows the processors the process may use, and a value the
// user set is kept.
TEST(RendererThreads, FollowTheAllowedProcessorsAndKeepAUsersSetting) {
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
    const char* set = std::getenv("LP_NUM_THREADS");
    const std::string saved = set ? set : "";
    int first = 0;
    while (!CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);  // this thread only

    unsetenv("LP_NUM_THREADS");
    const bool several = sysconf(_SC_NPROCESSORS_ONLN) > 1;
    EXPECT_EQ(GLPlatform::MatchRendererThreadsToAllowedProcessors(), several ? 1 : 0);
    if (several) {
        EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "1");
    }
    setenv("LP_NUM_THREADS", "5", 1);
    EXPECT_EQ(GLPlatform::MatchRendererThreadsToAllowedProcessors(), 0);
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "5");

    ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
    unsetenv("LP_NUM_THREADS");
    if (UsableProcessors() >= sysconf(_SC_NPROCESSORS_ONLN)) {
        EXPECT_EQ(GLPlatform::MatchRendererThreadsToAllowedProcessors(), 0) << "every processor allowed";
    }
    if (set) setenv("LP_NUM_THREADS", saved.c_str(), 1);
    else unsetenv("LP_NUM_THREADS");
}

}  // namespace
}  // namespace Orvix::Test
