#pragma once
// For tests that drive the real Qt windows (run under Xvfb): one application per test
// program, with every part kind registered, and a wait that keeps the event loop turning.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>

#include "parts/PartKinds.h"

namespace Orvix::Test {

inline QApplication* GuiTestApplication(const char* programName) {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(programName), nullptr};
    static QApplication* sApp = new QApplication(argc, argv);
    static const bool sKinds = RegisterAllPartKinds();
    (void)sKinds;
    return sApp;
}

// Turns the event loop until done() holds or timeoutMs pass; whether done() holds.
inline bool WaitForEvents(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace Orvix::Test
