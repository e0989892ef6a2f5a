#pragma once
// Work of the frame road that runs OpenCV's parallel loops: tracking a frame, the person
// mask. OpenCV lets one parallel loop at a time use its threads (any other thread's loops
// run serially while one is open), so work that runs beside the frames (a background
// search) starts nothing of its own while any of these runs:
//
//   { RoadWorkScope road; net.forward(); }   // on the road
//   if (!RoadWorkRunning()) RunStep();       // beside it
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

}  // namespace Orvix
