// A coroutine that runs a piece of EEPROM work and may pause at its waits.
//
// Task<T> starts when it is awaited (or when the wait scheduler, which runs
// the top-level tasks, resumes it) and hands T to its awaiter; an exception
// inside it comes out at the awaiter. Awaiting a task runs it like a function
// call; when it ends without pausing (always so in a run of one lane, whose
// waits never pause) the awaiter simply goes on, so a loop of thousands of
// awaited steps never deepens the stack, optimised or not. Only a task that
// paused and is resumed later hands control back to its awaiter when it ends.
// Frames come from a per-thread pool: the bit-level protocol makes tens of
// thousands of short-lived frames per image.
#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory_resource>
#include <optional>
#include <utility>

namespace vornax {

namespace task_detail {

inline std::pmr::memory_resource& frame_pool() {
  thread_local std::pmr::unsynchronized_pool_resource pool;
  return pool;
}

// What every task's promise shares: the pooled frame, the awaiter to go back
// to, and an exception on its way out.
struct PromiseBase {
  std::coroutine_handle<> continuation = std::noop_coroutine();
  bool awaiter_paused = false;  // the awaiter paused, so the end must resume it
  std::exception_ptr error;

  static void* operator new(std::size_t size) { return frame_pool().allocate(size); }
  static void operator delete(void* frame, std::size_t size) { frame_pool().deallocate(frame, size); }

  std::suspend_always initial_suspend() noexcept { return {}; }

  // At the end, resume the awaiter if it paused for this task; otherwise
  // return to whoever resumed it (the awaiter itself, or a scheduler).
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <typename Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> done) noexcept {
      PromiseBase& p = done.promise();
      return p.awaiter_paused ? p.continuation : std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() { error = std::current_exception(); }
  void rethrow_if_failed() const {
    if (error) std::rethrow_exception(error);
  }
};

template <typename T>
struct Promise : PromiseBase {
  std::optional<T> value;
  template <typename U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
  T take() {
    rethrow_if_failed();
    return std::move(*value);
  }
};

template <>
struct Promise<void> : PromiseBase {
  void return_void() {}
  void take() { rethrow_if_failed(); }
};

}  // namespace task_detail

template <typename T = void>
class [[nodiscard]] Task {
 public:
  struct promise_type : task_detail::Promise<T> {
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { destroy(); }

  // co_await task: run it, come back with its result.
  auto operator co_await() && noexcept {
    struct Awaiter {
      Handle task;
      bool await_ready() noexcept { return false; }
      bool await_suspend(std::coroutine_handle<> awaiting) {
        task.promise().continuation = awaiting;
        task.resume();
        if (task.done()) return false;  // ended without pausing: go straight on
        task.promise().awaiter_paused = true;
        return true;
      }
      T await_resume() { return task.promise().take(); }
    };
    return Awaiter{handle_};
  }

  // For a scheduler that drives top-level tasks itself.
  Handle handle() const { return handle_; }
  bool done() const { return !handle_ || handle_.done(); }
  T result() { return handle_.promise().take(); }

 private:
  explicit Task(Handle h) : handle_(h) {}
  void destroy() {
    if (handle_) std::exchange(handle_, {}).destroy();
  }
  Handle handle_;
};

}  // namespace vornax
