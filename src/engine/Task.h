#pragma once
// A callback due at a time on the input manager's task clock. Tasks are shared objects;
// the manager keeps only weak references, so a task its holders released is dropped.
#include <cstdint>
#include <functional>
#include <memory>

namespace Orvix {

class InputManager;

class Task : public std::enable_shared_from_this<Task> {
public:
    using Callback = std::function<void()>;

    static std::shared_ptr<Task> Create(Callback callback) {
        return std::shared_ptr<Task>(new Task(std::move(callback)));
    }

    const Callback& GetCallback() const { return mCallback; }
    void SetCallback(Callback callback) { mCallback = std::move(callback); }
    int32_t DueTimeMs() const { return mDueTimeMs; }
    // The manager the task is scheduled with; null when not scheduled.
    InputManager* Manager() const { return mManager; }
    bool IsScheduled() const { return mManager != nullptr; }

private:
    friend class InputManager;
    friend class GestureDetector;
    explicit Task(Callback callback) : mCallback(std::move(callback)) {}

    Callback mCallback;
    int32_t mDueTimeMs = 0;
    InputManager* mManager = nullptr;
};

}  // namespace Orvix
