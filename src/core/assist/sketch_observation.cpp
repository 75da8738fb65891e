// The circuit run with its sketches, observed.
#include "assist/sketch_observation.h"

#include <algorithm>
#include <cmath>

namespace vw {

SketchObservation observeSketches(const Circuit& circuit, const std::vector<BoardSketch>& sketches, double runMs) {
  SketchObservation out;
  ComponentList parts = *circuit.components;
  bool boards = false;
  for (auto& p : parts) {
    if (p->type != "esp32") continue;
    boards = true;
    for (const auto& s : sketches) {
      if (s.boardId != p->id) continue;
      auto copy = std::make_shared<Component>(*p);
      copy->properties.set("code", s.code);
      p = copy;
    }
  }
  if (!boards) return out;
  out.ran = true;
  const Circuit run(std::make_shared<const ComponentList>(std::move(parts)), circuit.wires);
  CoSimulation cosim;
  for (double now = 0; now <= std::min(runMs, OBSERVE_MAX_RUN_MS); now += OBSERVE_TICK_MS) {
    const StepResult step = cosim.stepCircuit("observed", run, now);
    out.ranMs = now;
    for (const auto& [board, lines] : *step.newSerialLines) {
      for (const auto& line : lines) {
        if (out.serial.size() < OBSERVE_MAX_SERIAL_LINES) {
          out.serial.push_back(line);
          out.serialAtMs.push_back(now);
        }
      }
    }
    for (const auto& [oled, frame] : *step.oledFramebuffers) {
      if (!frame) continue;
      std::vector<const OledTextCommand*> texts;
      for (const auto& t : frame->textCommands) texts.push_back(&t);
      std::stable_sort(texts.begin(), texts.end(), [](auto* a, auto* b) { return a->y < b->y || (a->y == b->y && a->x < b->x); });
      DisplayShown shown{now, {}};
      // Texts printed on one row make one line ("Count: " then the number).
      for (size_t k = 0; k < texts.size(); ++k) {
        if (k > 0 && texts[k]->y == texts[k - 1]->y) shown.lines.back() += texts[k]->text;
        else shown.lines.push_back(texts[k]->text);
      }
      // The blank frame before the sketch's first one is not something it shows.
      const bool blank = std::all_of(shown.lines.begin(), shown.lines.end(), [](const std::string& l) { return l.find_first_not_of(' ') == std::string::npos; });
      if (blank && out.display.empty()) break;
      if (out.display.empty() || out.display.back().lines != shown.lines) out.display.push_back(std::move(shown));
      break;
    }
    for (const auto& [rgb, levels] : *step.rgbActivity) {
      if (out.colours.empty() || !(out.colours.back().levels == levels)) out.colours.push_back({now, levels});
      break;
    }
    bool stopped = false;
    for (const auto& [board, error] : *step.esp32Errors) {
      if (!error) continue;
      out.error = error;
      for (const auto& [b, line] : *step.esp32ErrorLines) {
        if (b == board) out.errorLine = line;
      }
      stopped = true;
    }
    if (stopped) break;
  }
  return out;
}

std::string colourName(const RgbActivity& c) {
  const auto on = [](double v) { return v >= 0.5; };
  const auto off = [](double v) { return v < 0.05; };
  const bool full = (on(c.r) || off(c.r)) && (on(c.g) || off(c.g)) && (on(c.b) || off(c.b));
  if (full) {
    const int key = (on(c.r) ? 4 : 0) + (on(c.g) ? 2 : 0) + (on(c.b) ? 1 : 0);
    static constexpr const char* NAMES[] = {"off", "blue", "green", "cyan", "red", "purple (red and blue)", "yellow (red and green)", "white"};
    return NAMES[key];
  }
  std::string out = "a mix of";
  bool first = true;
  for (const auto& [name, v] : {std::pair<const char*, double>{"red", c.r}, {"green", c.g}, {"blue", c.b}}) {
    if (off(v)) continue;
    out += std::string(first ? " " : " and ") + std::to_string(std::lround(v * 100)) + " % " + name;
    first = false;
  }
  return first ? "off" : out;
}

}  // namespace vw
