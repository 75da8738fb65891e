// The JSON form of one co-simulation step, as voltwick-sim run prints it.
#include "runtime/step_result_json.h"

#include "analysis/solve_result_json.h"
#include "model/json_writer.h"

namespace vw {

// Writes one step as a single JSON object in one forward pass: each call on the writer appends to
// the same string, so the order of the calls is the order of the output. The solve's members go
// straight into the open outer object, and the four maps follow as nested objects keyed by
// component id. The solve result and the maps are dereferenced unchecked, so the step must carry
// all of them.
std::string stepResultText(long long tick, double tMs, const std::string& circuitId, const StepResult& step) {
  std::string out;
  JsonWriter w(out);
  w.beginObject();
  w.key("tick");
  w.integer(tick);
  w.key("tMs");
  w.number(tMs);
  w.key("circuitId");
  w.string(circuitId);
  writeSolveResultMembers(w, *step.solveResult);

  // The maps are keyed by component id, each id once.
  w.key("serial");
  w.beginObject();
  for (const auto& [id, lines] : *step.newSerialLines) {
    w.key(id);
    w.beginArray();
    for (const auto& line : lines) w.string(line);
    w.endArray();
  }
  w.endObject();
  w.key("errors");
  w.beginObject();
  for (const auto& [id, error] : *step.esp32Errors) {
    w.key(id);
    // An id without an error still gets its key, with null as the value, so a reader can tell it
    // from an id that is absent.
    if (error) {
      w.string(*error);
    } else {
      w.null();
    }
  }
  w.endObject();
  w.key("rgb");
  w.beginObject();
  for (const auto& [id, c] : *step.rgbActivity) {
    w.key(id);
    w.beginObject();
    w.key("r");
    w.number(c.r);
    w.key("g");
    w.number(c.g);
    w.key("b");
    w.number(c.b);
    w.endObject();
  }
  w.endObject();
  w.key("oled");
  w.beginObject();
  for (const auto& [id, frame] : *step.oledFramebuffers) {
    w.key(id);
    w.beginObject();
    w.key("litPixels");
    // An id with no frame is written as 0 lit pixels and an empty text array, so the shape stays
    // the same.
    w.integer(frame ? frame->litPixels() : 0);
    w.key("text");
    w.beginArray();
    if (frame) {
      for (const auto& command : frame->textCommands) w.string(command.text);
    }
    w.endArray();
    w.endObject();
  }
  w.endObject();
  w.endObject();
  return out;
}

}  // namespace vw
