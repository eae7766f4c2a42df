// The event queue and the background-task runner.
#include "app/events.h"

#include "app/failures.h"
#include "app/platform.h"

namespace app {

void EventQueue::put(Event event) {
    const std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
}

std::optional<Event> EventQueue::take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (events_.empty()) return std::nullopt;
    Event event = std::move(events_.front());
    events_.pop_front();
    return event;
}

TaskRunner::TaskRunner() : shared_(std::make_shared<Shared>()) {}

void TaskRunner::run(const std::string& name, std::function<Event()> task) {
    // Counted on the caller's thread before the start, so running() cannot read zero between this
    // call and the new thread's first step.
    ++shared_->running;
    try {
        start_detached_thread(STACK_BYTES, [shared = shared_, name, task = std::move(task)] {
            Event event;
            try {
                event = task();
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                log_error(failure_details(failure, name));
                event = Event{"error", {}, name, failure};
            }
            // The event must be queued before the count drops; in the other order, a waiter could
            // see no running tasks and find the queue still empty.
            shared->events.put(std::move(event));
            --shared->running;
        });
    } catch (...) {
        // When no thread could be started, nothing else would lower the count, so it is taken back
        // before the caller gets the exception.
        --shared_->running;
        throw;
    }
}

}  // namespace app
