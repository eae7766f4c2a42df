// The event queue and the background-task runner.
#include "app/events.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#endif

#include "app/failures.h"

namespace app {
namespace {

using Body = std::function<void()>;

#ifdef _WIN32
unsigned __stdcall run_body(void* body) {
    std::unique_ptr<Body>(static_cast<Body*>(body))->operator()();
    return 0;
}
#else
void* run_body(void* body) {
    std::unique_ptr<Body>(static_cast<Body*>(body))->operator()();
    return nullptr;
}
#endif

// std::thread cannot be given a stack size, and the systems' defaults differ (1 MB on Windows, 512 KB
// or less elsewhere), so each task's thread is started with TaskRunner::STACK_BYTES of its own.
void start_detached(Body body) {
    auto owned = std::make_unique<Body>(std::move(body));
#ifdef _WIN32
    // Reserved, not committed: the memory is taken only as deep as the task goes.
    const std::uintptr_t handle =
        _beginthreadex(nullptr, static_cast<unsigned>(TaskRunner::STACK_BYTES), run_body, owned.get(),
                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) throw std::system_error(errno, std::generic_category(), "starting a background task");
    owned.release();
    CloseHandle(reinterpret_cast<HANDLE>(handle));
#else
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, TaskRunner::STACK_BYTES);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int code = pthread_create(&thread, &attributes, run_body, owned.get());
    pthread_attr_destroy(&attributes);
    if (code != 0) throw std::system_error(code, std::system_category(), "starting a background task");
    owned.release();
#endif
}

}  // namespace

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
    ++shared_->running;
    try {
        start_detached([shared = shared_, name, task = std::move(task)] {
            Event event;
            try {
                event = task();
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                log_error(failure_details(failure, name));
                event = Event{"error", {}, name, failure};
            }
            shared->events.put(std::move(event));
            --shared->running;
        });
    } catch (...) {
        --shared_->running;
        throw;
    }
}

}  // namespace app
