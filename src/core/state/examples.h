// The example circuits the program carries: their names, one-line descriptions and file texts.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "state/circuit_file.h"

namespace vw {

struct Example {
  std::string_view id;           // the file name under examples/ without ".json"
  std::string_view name;         // the name of the project it opens as
  std::string_view description;  // one line saying what it shows
  std::string_view text;         // the file: a circuit document or a project export
};

// The examples in the order a learner meets them, simplest first.
const std::vector<Example>& examples();
const Example* findExample(std::string_view id);
// The circuits of an example as its file holds them; nothing when the file does not read.
std::optional<CircuitFile> exampleFile(const Example& example);

// The example a new user's first start opens.
inline constexpr std::string_view WELCOME_EXAMPLE_ID = "led-with-resistor";

namespace detail {
struct EmbeddedExample {
  std::string_view id;
  std::string_view text;
};
// Every file of examples/, built into the program (generated at build time).
const std::vector<EmbeddedExample>& embeddedExamples();
}  // namespace detail

}  // namespace vw
