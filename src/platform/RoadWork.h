#pragma once
// Work of the frame road that runs OpenCV's parallel loops: tracking a frame, the person
// mask. OpenCV lets one parallel loop at a time use its threads (any other thread's loops
// run serially while one is open), so work that runs beside the frames (a background
// search) starts nothing of its own while any of these runs, and a listener hears when
// the last of them has ended:
//
//   { RoadWorkScope road; net.forward(); }   // on the road
//   if (!RoadWorkRunning()) RunStep();       // beside it
//   RoadWorkListener wake([&] { cv.notify_all(); });  // wakes a thread waiting for the end
#include <functional>

namespace Orvix {

class RoadWorkScope {
public:
    RoadWorkScope();
    ~RoadWorkScope();
    RoadWorkScope(const RoadWorkScope&) = delete;
    RoadWorkScope& operator=(const RoadWorkScope&) = delete;
};

// True while a RoadWorkScope lives on any thread.
bool RoadWorkRunning();

// Calls `ended` each time the last living RoadWorkScope ends (on the thread that ends it,
// after RoadWorkRunning() turned false), for its lifetime. `ended` must not start or end
// a scope, nor make or destroy a listener.
class RoadWorkListener {
public:
    explicit RoadWorkListener(std::function<void()> ended);
    ~RoadWorkListener();
    RoadWorkListener(const RoadWorkListener&) = delete;
    RoadWorkListener& operator=(const RoadWorkListener&) = delete;

private:
    std::function<void()> mEnded;
};

}  // namespace Orvix
