/*
 * Queues input under a mutex and works it off once per Update: events in posting order first, then
 * the tasks that are due. Touches are mapped into the frame and go to the gesture detector before
 * the touch listeners, so gestures raised directly by a touch reach their listeners ahead of the
 * raw touch. The detector reports to a single internal listener, which passes each gesture on to
 * the registered ones. Events and due tasks are moved out of their shared lists before callbacks
 * run, which lets a callback post, schedule or cancel.
 */
#include "engine/InputManager.h"

#include <algorithm>

#include "engine/GestureDetector.h"
#include "platform/Log.h"

namespace Orvix {

// Gives the detector one listener whose callbacks fan out, so registered listeners can come and go
// without the detector knowing. The lambdas and the detector hold this, so the object must stay at
// its address.
InputManager::InputManager(FrameTimer::ClockFn clock) : mTaskClock(clock), mEventClock(clock) {
    mOwnListener.OnTap = [this](float x, float y, int32_t count) {
        FanOut([&](GestureListener& l) { if (l.OnTap) l.OnTap(x, y, count); });
    };
    mOwnListener.OnLongPress = [this](float x, float y) {
        FanOut([&](GestureListener& l) { if (l.OnLongPress) l.OnLongPress(x, y); });
    };
    mOwnListener.OnFling = [this](float vx, float vy) {
        FanOut([&](GestureListener& l) { if (l.OnFling) l.OnFling(vx, vy); });
    };
    mOwnListener.OnDrag = [this](float x, float y, float dx, float dy) {
        FanOut([&](GestureListener& l) { if (l.OnDrag) l.OnDrag(x, y, dx, dy); });
    };
    mOwnListener.OnDragEnd = [this](float x, float y, int32_t id) {
        FanOut([&](GestureListener& l) { if (l.OnDragEnd) l.OnDragEnd(x, y, id); });
    };
    mOwnListener.OnPinch = [this](float previous, float current) {
        FanOut([&](GestureListener& l) { if (l.OnPinch) l.OnPinch(previous, current); });
    };
    mOwnListener.OnTwoFingerMove = [this](float a, float b, float c, float d, float e, float f,
                                          float g, float h) {
        FanOut([&](GestureListener& l) {
            if (l.OnTwoFingerMove) l.OnTwoFingerMove(a, b, c, d, e, f, g, h);
        });
    };
    mOwnListener.OnTwoFingerEnd = [this] {
        FanOut([&](GestureListener& l) { if (l.OnTwoFingerEnd) l.OnTwoFingerEnd(); });
    };
    mDetector = std::make_unique<GestureDetector>(0.15f, &mOwnListener, this, 20.0f, 0.4f, 1.1f);
    // A plain pointer to the object mDetector owns; the destructor empties this list before it
    // releases the detector.
    mTouchHandlers.push_back(mDetector.get());
}

void InputManager::SetClock(FrameTimer::ClockFn clock) {
    std::lock_guard<std::mutex> lock(mEventMutex);  // touches read the event clock
    // The first call needs clock intact, so the move is left to the second.
    mTaskClock.SetClock(clock);
    mEventClock.SetClock(std::move(clock));
}

InputManager::~InputManager() {
    ClearEvents();
    // Tasks may outlive the manager (parts hold them): they must not point back at it.
    for (const auto& weak : mTasks) {
        if (auto task = weak.lock()) task->mManager = nullptr;
    }
    for (const auto& task : mDueTasks) {
        if (task) task->mManager = nullptr;
    }
    mTasks.clear();
    mDueTasks.clear();
    mTouchHandlers.clear();
    mDetector.reset();
}

void InputManager::Post(std::unique_ptr<Event> event) {
    std::lock_guard<std::mutex> lock(mEventMutex);
    mEvents.push_back(std::move(event));
}

// The time is read under the same lock that queues the event, so with a clock that does not run
// backwards, threads posting at once cannot queue an earlier time behind a later one.
void InputManager::PostTouch(int32_t type, int32_t fingerId, float x, float y) {
    std::lock_guard<std::mutex> lock(mEventMutex);
    const auto timeMs = static_cast<int32_t>(mEventClock.NowMs());
    mEvents.push_back(std::make_unique<TouchEvent>(type, timeMs, fingerId, x, y));
}

void InputManager::PostTouchBegin(float x, float y) { PostTouch(kTouchBegin, 0, x, y); }
void InputManager::PostTouchMove(float x, float y) { PostTouch(kTouchMove, 0, x, y); }
void InputManager::PostTouchEnd(float x, float y) { PostTouch(kTouchEnd, 0, x, y); }

void InputManager::PostPartMessage(int32_t code) {
    std::lock_guard<std::mutex> lock(mEventMutex);
    const auto timeMs = static_cast<int32_t>(mEventClock.NowMs());
    mEvents.push_back(std::make_unique<PartMsgEvent>(timeMs, code));
}

void InputManager::ClearEvents() {
    std::lock_guard<std::mutex> lock(mEventMutex);
    mEvents.clear();
}

// Entries are compared by address, so two listeners with the same callbacks count as two.
// Insertion order is also the order in which they are called.
template <typename T>
static void AddUnique(std::vector<T*>& list, T* item) {
    if (item && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

template <typename T>
static void RemoveFirst(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

void InputManager::AddGestureListener(GestureListener* listener) {
    AddUnique(mGestureListeners, listener);
}
void InputManager::RemoveGestureListener(GestureListener* listener) {
    RemoveFirst(mGestureListeners, listener);
}
void InputManager::AddMessageListener(MessageListener* listener) {
    AddUnique(mMessageListeners, listener);
}
void InputManager::RemoveMessageListener(MessageListener* listener) {
    RemoveFirst(mMessageListeners, listener);
}
void InputManager::AddTouchListener(TouchListener* listener) {
    AddUnique(mTouchListeners, listener);
}
void InputManager::RemoveTouchListener(TouchListener* listener) {
    RemoveFirst(mTouchListeners, listener);
}
bool InputManager::HasGestureListener(const GestureListener* listener) const {
    return std::find(mGestureListeners.begin(), mGestureListeners.end(), listener) !=
           mGestureListeners.end();
}
bool InputManager::HasMessageListener(const MessageListener* listener) const {
    return std::find(mMessageListeners.begin(), mMessageListeners.end(), listener) !=
           mMessageListeners.end();
}
bool InputManager::HasTouchListener(const TouchListener* listener) const {
    return std::find(mTouchListeners.begin(), mTouchListeners.end(), listener) !=
           mTouchListeners.end();
}

// Listeners added during the call first hear the next gesture; one removed by another listener
// meanwhile still gets this call, as the copy is not checked again.
void InputManager::FanOut(const std::function<void(GestureListener&)>& call) {
    // A listener may remove itself while being called: walk a copy.
    const std::vector<GestureListener*> listeners = mGestureListeners;
    for (GestureListener* l : listeners)
        if (l) call(*l);
}

void InputManager::MapToFrame(float* x, float* y) const {
    if (mViewWidth <= 0 || mViewHeight <= 0 || mFrameWidth <= 0 || mFrameHeight <= 0) return;
    const float vw = static_cast<float>(mViewWidth);
    const float vh = static_cast<float>(mViewHeight);
    const float fw = static_cast<float>(mFrameWidth);
    const float fh = static_cast<float>(mFrameHeight);
    float w = vw;
    float h = vw / fw * fh;
    // The first guess matches widths; if that leaves the view's height uncovered, the scale is
    // raised to match heights. View 100 x 200 and frame 400 x 400: h = 100, so w = 200 and h =
    // 200. View x = 0 then maps to (0 + 50) * 400 / 200 = 100 and x = 100 maps to 300, so the view
    // shows the middle half of the frame.
    if (h < vh) {
        w = vh / h * vw;
        h = vh;
    }
    *x = (*x - (vw - w) * 0.5f) * fw / w;
    *y = (*y - (vh - h) * 0.5f) * fh / h;
}

int32_t InputManager::TaskClockMs() { return static_cast<int32_t>(mTaskClock.NowMs()); }

void InputManager::Update() {
    std::deque<std::unique_ptr<Event>> events;
    {
        std::lock_guard<std::mutex> lock(mEventMutex);
        // Swapping keeps the lock short and fixes the batch: events posted by a callback wait for
        // the next Update, and ClearEvents called from a callback does not touch the events
        // already taken.
        events.swap(mEvents);
    }
    for (const auto& event : events) {
        mCurrentEventTimeMs = event->TimeMs();
        const int32_t type = event->Type();
        if (type == kTouchBegin || type == kTouchMove || type == kTouchEnd) {
            // The type is a plain integer given to the constructor, so it does not prove the
            // class; the cast does, and a mismatch is logged and skipped.
            const auto* touch = dynamic_cast<const TouchEvent*>(event.get());
            if (!touch) {
                OV_LOGE("invalid event");
                continue;
            }
            const int32_t id = touch->FingerId();
            // Shifting a 32-bit value by 32 or more is undefined. Fingers outside 0..31 get no
            // bit: they are still dispatched but do not show in ActiveFingers.
            const uint32_t bit = (id >= 0 && id < 32) ? (1u << id) : 0u;
            float x = touch->X();
            float y = touch->Y();
            // Mapping happens at dispatch, so it uses the view and frame sizes in force now, not
            // those at the time of posting.
            MapToFrame(&x, &y);
            using Slot = std::function<void(float, float, int32_t)> TouchListener::*;
            Slot slot = &TouchListener::OnTouchUp;
            if (type == kTouchBegin) {
                // The mask changes before any callback runs, on lifting too, so ActiveFingers
                // already includes the event being handled. With fingers 0 and 1 down it is 3;
                // lifting finger 1 makes it 1 before the detector hears of it.
                mActiveFingers |= bit;
                for (GestureDetector* d : mTouchHandlers) d->onTouchBegin(x, y, id);
                slot = &TouchListener::OnTouchDown;
            } else if (type == kTouchMove) {
                for (GestureDetector* d : mTouchHandlers) d->onTouchMove(x, y, id);
                slot = &TouchListener::OnTouchMove;
            } else {
                mActiveFingers &= ~bit;
                for (GestureDetector* d : mTouchHandlers) d->onTouchEnd(x, y, id);
            }
            // A listener may remove itself or another while being called: walk a copy and
            // skip those removed meanwhile.
            const std::vector<TouchListener*> listeners = mTouchListeners;
            for (TouchListener* l : listeners)
                if (HasTouchListener(l) && l->*slot) (l->*slot)(x, y, id);
        } else if (type == kPartMessage) {
            const auto* message = dynamic_cast<const PartMsgEvent*>(event.get());
            if (!message) {
                OV_LOGE("invalid event");
                continue;
            }
            const std::vector<MessageListener*> listeners = mMessageListeners;
            for (MessageListener* l : listeners)
                if (l && *l) (*l)(message->Code());
        }
    }
    events.clear();
    // Running tasks last means that a task scheduled with no delay by one of the listeners above
    // can still run in this Update.
    RunDueTasks();
}

void InputManager::ScheduleTask(const std::shared_ptr<Task>& task, float delaySeconds) {
    AddTask(static_cast<int32_t>(delaySeconds * 1000.0f), task);
}

// The schedule keeps a weak reference, so the caller must hold the task or it is dropped without
// running. The due time lives in the task itself: scheduling it again adds a second entry and
// moves the due time of both.
void InputManager::AddTask(int32_t delayMs, const std::shared_ptr<Task>& task) {
    if (!task) return;
    const auto now = static_cast<int32_t>(mTaskClock.NowMs());
    task->mDueTimeMs = now + std::max(delayMs, 0);
    task->mManager = this;
    mTasks.push_back(task);
}

void InputManager::CancelTask(const std::shared_ptr<Task>& task) {
    if (!task) return;
    for (auto it = mTasks.begin(); it != mTasks.end(); ++it) {
        // Neither side ordering before the other means both share one owner; this compares a weak
        // entry without locking it. One entry is removed per call.
        if (!it->owner_before(task) && !task.owner_before(*it)) {
            mTasks.erase(it);
            return;
        }
    }
    // Reached when a callback cancels a task that RunDueTasks has already taken out of the
    // schedule but not yet run.
    auto due = std::find(mDueTasks.begin(), mDueTasks.end(), task);
    if (due != mDueTasks.end()) mDueTasks.erase(due);
}

// Due tasks run in the order they were scheduled, not by due time: at 60 ms, a task due at 50 runs
// before one due at 20 if it was added first. A task scheduled by one of these callbacks waits for
// the next Update, even with no delay.
void InputManager::RunDueTasks() {
    const auto now = static_cast<int32_t>(mTaskClock.NowMs());
    // Take the due tasks out of the list first: their callbacks may schedule or cancel.
    for (auto it = mTasks.begin(); it != mTasks.end();) {
        std::shared_ptr<Task> task = it->lock();
        if (!task) {
            it = mTasks.erase(it);
        } else if (task->mDueTimeMs > now) {
            ++it;
        } else {
            it = mTasks.erase(it);
            if (task->mCallback) mDueTasks.push_back(std::move(task));
        }
    }
    // The front is fetched afresh each round because a callback may erase entries through
    // CancelTask, which would invalidate an iterator.
    while (!mDueTasks.empty()) {
        std::shared_ptr<Task> task = std::move(mDueTasks.front());
        mDueTasks.erase(mDueTasks.begin());
        // Cleared before the callback, so a callback that schedules its own task again keeps the
        // manager AddTask sets. The local pointer keeps the task alive meanwhile.
        task->mManager = nullptr;
        task->mCallback();
    }
}

}  // namespace Orvix
