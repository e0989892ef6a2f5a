#pragma once
// Whether players hand out exactly the frame asked for. A player whose frames come from a
// loader thread (an image sequence read ahead into a queue) gives the live view whatever
// frame is ready, so the drawing never waits for a file. A host whose clock follows its
// source (the headless renderer: the same pictures on every run, whatever the machine's
// speed) switches exact playback on: such a player then waits until its loader has the
// frame asked for. Process-wide; players read it when they open.
namespace Orvix {

void SetExactPlayback(bool on);
bool ExactPlayback();

}  // namespace Orvix
