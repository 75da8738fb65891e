// A value or an error: how the core reports failures without exceptions.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace vw {

// The plain error: a message for the user.
struct Error {
  std::string message;
};

// A value of T, or an error of E. Expected<void, E> carries no value: it is
// either success or the error. With the plain error, error() gives the message
// text; with any other error type it gives the error itself.
template <class T, class E = Error>
class Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(E error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  decltype(auto) error() const {
    if constexpr (std::is_same_v<E, Error>) {
      return static_cast<const std::string&>(std::get<1>(state_).message);
    } else {
      return static_cast<const E&>(std::get<1>(state_));
    }
  }
  const E& failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

template <class E>
class Expected<void, E> {
 public:
  Expected() = default;
  Expected(E error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  decltype(auto) error() const {
    if constexpr (std::is_same_v<E, Error>) {
      return static_cast<const std::string&>(error_.message);
    } else {
      return static_cast<const E&>(error_);
    }
  }
  const E& failure() const { return error_; }

 private:
  E error_{};
  bool failed_ = false;
};

}  // namespace vw
