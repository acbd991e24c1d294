#pragma once

namespace amber::machine {

// The one instance of T that a facade's free functions act on. The emulated
// PC installs its runtime and its graphics library for its lifetime; the
// facades reach the machine only through the instance they act on. Installing
// another for a scope (a test's own PC) puts the previous one back after it.
template <class T>
class CurrentInstance {
 public:
  explicit CurrentInstance(T& instance) : previous_(current_) { current_ = &instance; }
  ~CurrentInstance() { current_ = previous_; }
  CurrentInstance(const CurrentInstance&) = delete;
  CurrentInstance& operator=(const CurrentInstance&) = delete;

  static T& get() { return *current_; }

 private:
  T* previous_;
  static inline T* current_ = nullptr;
};

}  // namespace amber::machine
