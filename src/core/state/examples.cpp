// The example circuits the program carries.
#include "state/examples.h"

#include <array>

namespace vw {

namespace {

// The listed texts of an example. The id is what joins an entry to its embedded file.
struct ExampleEntry {
  std::string_view id;
  std::string_view name;
  std::string_view description;
};

// Every file of examples/ has one entry here; a file without one is left out of the list.
constexpr std::array<ExampleEntry, 10> ENTRIES{{
    {"led-with-resistor", "LED with resistor", "A battery lights an LED through a resistor that keeps its current safe."},
    {"blink", "Blink", "An ESP32 sketch switches an LED on and off once a second."},
    {"led-with-switch", "LED with switch", "Close the switch to light the LED; open it and the current stops."},
    {"button", "Button", "An ESP32 reads a push button and lights an LED while it is held."},
    {"voltage-divider", "Voltage divider", "Two resistors split the battery's voltage; the voltmeter reads the middle."},
    {"potentiometer", "Potentiometer", "An ESP32 reads a potentiometer's voltage and prints it to the serial monitor."},
    {"rgb-led", "RGB LED", "An ESP32 mixes a colour on an RGB LED from three pins."},
    {"oled-hello", "OLED hello", "An ESP32 writes text on a small OLED display."},
    {"ultrasonic", "Ultrasonic distance", "An ESP32 measures distance with an ultrasonic sensor."},
    {"shorted-battery", "Shorted battery", "A wire straight across a battery: see why this circuit cannot be solved."},
}};

}  // namespace

// Built on the first call and kept for the rest of the program, so references and pointers into it
// stay valid. The outer loop runs over ENTRIES, so the list has that order whatever the order of
// the embedded files. An entry with no embedded file of the same id adds nothing.
const std::vector<Example>& examples() {
  static const std::vector<Example> list = [] {
    std::vector<Example> out;
    for (const ExampleEntry& entry : ENTRIES)
      for (const detail::EmbeddedExample& embedded : detail::embeddedExamples())
        if (embedded.id == entry.id) out.push_back({entry.id, entry.name, entry.description, embedded.text});
    return out;
  }();
  return list;
}

// The pointer leads into the lasting list, so the caller does not own it; an unknown id gives
// null.
const Example* findExample(std::string_view id) {
  for (const Example& example : examples())
    if (example.id == id) return &example;
  return nullptr;
}

// Parses the text anew on each call, so the caller gets circuits of its own to change. The
// parser's error message is dropped.
std::optional<CircuitFile> exampleFile(const Example& example) {
  auto file = parseCircuitFile(example.text);
  if (!file) return std::nullopt;
  return std::move(*file);
}

}  // namespace vw
