#pragma once
// What a step of the update returns: its value, or why it stopped. The task drops every failure;
// the messages exist for the tests and for anyone stepping through with a debugger.
#include <string>
#include <variant>

namespace tessarine {

struct Failure {
  std::string message;
};

template <class T>
using Result = std::variant<T, Failure>;

template <class T>
const Failure* failureOf(const Result<T>& result) {
  return std::get_if<Failure>(&result);
}

}  // namespace tessarine
