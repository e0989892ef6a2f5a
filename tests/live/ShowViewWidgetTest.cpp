// The Qt window of the live view on a real display (Xvfb): it is created with the calls
// made before it was shown, opens a test video, ticks, paints the sample sticker, records
// and tears down.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "live/qt/ShowViewWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include "LiveTestUtil.h"
#include "engine/MakeupSuit.h"
#include "live/CShowView.h"
#include "parts/PartKinds.h"
#include "support/TestRandomSeed.h"

namespace Orvix::Test {
namespace {

void ProcessEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

template <typename Condition>
bool WaitFor(Condition condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST(ShowViewWidgetTest, OpensTicksPaintsRecordsAndCloses) {
    const std::string dir = MakeTempDir("widget");
    const std::string video = dir + "/clip.mp4";
    ASSERT_TRUE(MakeTestVideo(video, 320, 240, 10));
    const ScriptFace face{1, 0.3f, 90, -60};
    LiveViewOptions options;
    options.modelRoot = dir;
    options.resourceRoot = dir;
    options.faceScript = dir + "/faces.ovface";
    ASSERT_TRUE(WriteFaceScript(options.faceScript, {{face}}));

    auto widget = std::make_unique<ShowViewWidget>(nullptr, options);
    // Before the window exists the calls are kept for after its creation.
    EXPECT_TRUE(widget->OpenVideo(QString::fromStdString(video)));
    EXPECT_TRUE(widget->LoadMakeupConfig(QString::fromStdString(FlatMaterial("face_sticker"))));
    widget->SetFeaturePoints(false);
    widget->resize(320, 240);
    widget->show();
    ASSERT_TRUE(WaitFor([&] { return widget->isViewCreated(); }, 10000)) << "no GL context for the widget";
    EXPECT_TRUE(widget->frameTimer()->isActive());
    EXPECT_EQ(widget->frameTimer()->interval(), 40);
    EXPECT_EQ(widget->view()->FrameWidth(), 320);
    EXPECT_EQ(widget->view()->Suit()->Parts().size(), 1u);

    EXPECT_TRUE(widget->StartRecord(QString::fromStdString(dir)));
    for (int i = 0; i < 3; ++i) {
        widget->Tick();
        ProcessEventsFor(30);
    }
    widget->frameTimer()->stop();
    const QImage image = widget->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
    ASSERT_FALSE(image.isNull());
    const double ratio = widget->devicePixelRatioF();
    EXPECT_EQ(image.width(), static_cast<int>(320 * ratio));
    // The frame fills the window; the sticker's left bar is magenta where the face puts it.
    const float x0 = face.X(270), y0 = face.Y(470), y1 = face.Y(630);
    const QColor bar = image.pixelColor(static_cast<int>((x0 + 3) * ratio), static_cast<int>((y0 + y1) / 2 * ratio));
    EXPECT_EQ(bar.red(), 255);
    EXPECT_EQ(bar.green(), 0);
    EXPECT_EQ(bar.blue(), 255);
    // Outside the sticker the frame's gradient: red grows to the right.
    const QColor left = image.pixelColor(static_cast<int>(20 * ratio), static_cast<int>(200 * ratio));
    const QColor right = image.pixelColor(static_cast<int>(300 * ratio), static_cast<int>(200 * ratio));
    EXPECT_LT(left.red() + 100, right.red());

    // The makeup list holds the sticker; hidden, it leaves the frame's colour at its bar.
    ASSERT_EQ(widget->LayerParts(ConfigKind::Makeup).size(), 1u);
    EXPECT_TRUE(widget->LayerParts(ConfigKind::Fabby).empty());
    EXPECT_TRUE(widget->SetLayerPartVisible(ConfigKind::Makeup, 0, false));
    EXPECT_TRUE(widget->RestartSource());
    widget->Tick();
    ProcessEventsFor(30);
    const QImage hidden = widget->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
    const QColor plain = hidden.pixelColor(static_cast<int>((x0 + 3) * ratio), static_cast<int>((y0 + y1) / 2 * ratio));
    EXPECT_GT(plain.green(), 60) << "the frame's green rises downwards; the bar has none";

    widget->StopRecord();
    EXPECT_FALSE(widget->IsRecording());
    EXPECT_GE(CountVideoFrames(dir + "/Record.mp4"), 1);
    widget.reset();  // tears the view down with its context
}

}  // namespace
}  // namespace Orvix::Test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The X display's GL driver loads and unloads a probe library (libd3d12) before the
    // leak check runs, and its allocations would then be reported without a module name.
    // Keeping it loaded lets the leak suppressions of the driver stack apply.
    for (const char* library : {"libd3d12.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(library, RTLD_LAZY | RTLD_NODELETE);
    QApplication app(argc, argv);
    Orvix::RegisterAllPartKinds();
    Orvix::Test::FixTestRandomSeed();
    return RUN_ALL_TESTS();
}
