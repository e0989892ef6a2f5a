#pragma once
// Carries input from the host and from parts into the engine's frame loop.
//
// Posting (touches, part messages) may happen on any thread and only takes the event
// mutex. Everything else runs on the rendering thread inside Update: the queue is drained
// in order, touch points are mapped from the view into the frame, fed to the gesture
// detector (its gestures fanned out to the gesture listeners) and then handed as they
// are, with their finger id, to the touch listeners; part messages go to the message
// listeners; tasks whose time has come run. Listeners and tasks are called with no lock
// held, and a listener may remove itself while it is called.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/FrameTimer.h"
#include "engine/GestureListener.h"
#include "engine/InputEvent.h"
#include "engine/Task.h"
#include "engine/TouchListener.h"

namespace Orvix {

class GestureDetector;

class InputManager {
public:
    using MessageListener = std::function<void(int32_t code)>;

    // Both clocks are started now. The clock function (nanoseconds) replaces the steady
    // clock for both the task and the event clock; tests use it to drive time.
    explicit InputManager(FrameTimer::ClockFn clock = {});
    // Both clocks read another clock from now on (null: the steady clock), going on from
    // the time they have reached: the view whose effects step by its source's frame
    // intervals gives its source time, so tasks fall due on the frames they are meant for
    // whatever the machine's speed. Scheduled tasks keep their due times.
    void SetClock(FrameTimer::ClockFn clock);
    ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    void PostTouchBegin(float x, float y);
    void PostTouchMove(float x, float y);
    void PostTouchEnd(float x, float y);
    // A touch of a given finger (the host's mouse posts finger 0).
    void PostTouch(int32_t type, int32_t fingerId, float x, float y);
    void PostPartMessage(int32_t code);
    void PostPartMessage0() { PostPartMessage(0); }
    void PostPartMessage1() { PostPartMessage(1); }
    void PostPartMessage2() { PostPartMessage(2); }
    void PostPartMessage3() { PostPartMessage(3); }
    void PostPartMessage4() { PostPartMessage(4); }
    void PostPartMessage5() { PostPartMessage(5); }
    // Deletes every queued event.
    void ClearEvents();

    // Listener lists: added at the end unless present; removing takes the first equal one.
    void AddGestureListener(GestureListener* listener);
    void RemoveGestureListener(GestureListener* listener);
    void AddMessageListener(MessageListener* listener);
    void RemoveMessageListener(MessageListener* listener);
    void AddTouchListener(TouchListener* listener);
    void RemoveTouchListener(TouchListener* listener);
    bool HasGestureListener(const GestureListener* listener) const;
    bool HasMessageListener(const MessageListener* listener) const;
    bool HasTouchListener(const TouchListener* listener) const;

    // Drains the queue, dispatches the events and runs the due tasks.
    void Update();

    // Schedules a task delaySeconds from now (truncated to whole milliseconds).
    void ScheduleTask(const std::shared_ptr<Task>& task, float delaySeconds);
    // Schedules a task delayMs from now; a negative delay counts as 0.
    void AddTask(int32_t delayMs, const std::shared_ptr<Task>& task);
    // Removes the task from the schedule (also when it is due in the current Update);
    // the task's own manager field is left as it is.
    void CancelTask(const std::shared_ptr<Task>& task);
    size_t ScheduledTaskCount() const { return mTasks.size(); }

    // Maps a point from view to frame coordinates: the frame covers the view, scaled
    // uniformly and centred. With any size 0 the point is left as it is.
    void MapToFrame(float* x, float* y) const;

    void SetViewSize(int32_t width, int32_t height) {
        mViewWidth = width;
        mViewHeight = height;
    }
    void SetFrameSize(int32_t width, int32_t height) {
        mFrameWidth = width;
        mFrameHeight = height;
    }
    int32_t ViewWidth() const { return mViewWidth; }
    int32_t ViewHeight() const { return mViewHeight; }
    int32_t FrameWidth() const { return mFrameWidth; }
    int32_t FrameHeight() const { return mFrameHeight; }

    // The time of the event being dispatched (ms on the event clock).
    int32_t CurrentEventTimeMs() const { return mCurrentEventTimeMs; }
    // Reads the task clock: whole milliseconds since the manager started.
    int32_t TaskClockMs();
    // Bit n set while finger n is down.
    uint32_t ActiveFingers() const { return mActiveFingers; }

    GestureDetector* Detector() const { return mDetector.get(); }

private:
    void Post(std::unique_ptr<Event> event);
    void FanOut(const std::function<void(GestureListener&)>& call);
    void RunDueTasks();

    std::vector<GestureDetector*> mTouchHandlers;
    std::vector<MessageListener*> mMessageListeners;
    std::deque<std::unique_ptr<Event>> mEvents;
    mutable std::mutex mEventMutex;
    int32_t mCurrentEventTimeMs = 0;
    std::vector<std::weak_ptr<Task>> mTasks;
    std::vector<std::shared_ptr<Task>> mDueTasks;  // taken out of mTasks, about to run
    uint32_t mActiveFingers = 0;
    GestureListener mOwnListener;
    std::unique_ptr<GestureDetector> mDetector;
    std::vector<GestureListener*> mGestureListeners;
    std::vector<TouchListener*> mTouchListeners;
    FrameTimer mTaskClock;
    FrameTimer mEventClock;
    int32_t mViewWidth = 0;
    int32_t mViewHeight = 0;
    int32_t mFrameWidth = 0;
    int32_t mFrameHeight = 0;
};

}  // namespace Orvix
