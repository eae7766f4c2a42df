// The events that background tasks hand to the window, the queue that carries them, and the runner
// that starts each task on a thread of its own.
#pragma once

#include <any>
#include <atomic>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace app {

// One task's outcome. `kind` is "main-info", "rider-info", "done", "rename-authors", "renamed" or
// "error"; `payload` holds the kind's own record (see the page that handles it). An "error" event
// names the task that failed in `task` and carries the failure.
struct Event {
    std::string kind;
    std::any payload;
    std::string task;
    std::exception_ptr failure;
};

// First in, first out, safe from any thread. Tasks put; only the window's thread takes.
class EventQueue {
public:
    void put(Event event);
    // The oldest event, without waiting; no value when the queue is empty.
    std::optional<Event> take();

private:
    std::mutex mutex_;
    std::deque<Event> events_;
};

// Starts tasks on short-lived threads of STACK_BYTES stack each, which do not keep the process alive:
// each task's event, or an "error" event when it throws (logged first, on the task's thread), goes
// onto the shared queue. The queue and the count of running tasks are shared with the threads, so a
// task that outlives the window still has somewhere to post.
class TaskRunner {
public:
    // The stack of each task's thread. A part may nest its elements up to 1,000 levels, and some walks
    // over such a tree take over half a megabyte of stack, more than some systems give a new thread.
    static constexpr std::size_t STACK_BYTES = std::size_t{8} << 20;

    TaskRunner();

    // Runs `task` on a new thread and returns at once.
    void run(const std::string& name, std::function<Event()> task);

    EventQueue& events() { return shared_->events; }
    // Tasks started and not yet finished.
    int running() const { return shared_->running.load(); }

private:
    struct Shared {
        EventQueue events;
        std::atomic<int> running{0};
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace app
