// The state a compiled sketch's routines share: bytecode, constants, globals, predefined objects, notices and limits.
#include "runtime/sketch_machine.h"

#include <algorithm>
#include <iterator>

#include "model/number_text.h"

namespace vw {

int SketchFunctionCode::lineAt(std::uint32_t offset) const {
  const auto after = std::upper_bound(lines.begin(), lines.end(), offset,
                                      [](std::uint32_t at, const SketchLineStart& start) { return at < start.offset; });
  return after == lines.begin() ? 0 : std::prev(after)->line;
}

int SketchMachine::memberIndex(std::string_view name) {
  for (size_t i = 0; i < memberNames.size(); ++i) {
    if (memberNames[i] == name) return static_cast<int>(i);
  }
  memberNames.emplace_back(name);
  return static_cast<int>(memberNames.size() - 1);
}

void SketchMachine::noteStubCall(const SketchStub& stub) {
  if (stubbedNames.insert(stub.label).second) {
    environment->log("[sim] '" + stub.label + "' is not simulated — calls are no-ops.");
  }
}

void SketchMachine::noteHelperDelay() {
  if (helperDelayNoticeWritten) return;
  helperDelayNoticeWritten = true;
  environment->log(std::string(HELPER_DELAY_NOTICE));
}

void SketchMachine::appendText(std::string& out, const SketchValue& value) {
  switch (value.type()) {
    case SketchValueType::Number: out += formatNumber(value.asNumber()); break;
    case SketchValueType::Boolean: out += value.asBoolean() ? "true" : "false"; break;
    case SketchValueType::Null: out += "null"; break;
    case SketchValueType::Text: out += value.textView(); break;
    case SketchValueType::Stub:
      noteStubCall(*value.asStub());
      out += "undefined";
      break;
    case SketchValueType::Function:
      out += "[function " + functions[static_cast<size_t>(value.asIndex())].name + "]";
      break;
    case SketchValueType::Native: {
      const int id = value.asIndex();
      const auto it = nativeNames.find(id);
      out += "[function " + (it == nativeNames.end() ? std::string("native") : it->second) + "]";
      break;
    }
    case SketchValueType::Object: out += "[object " + value.asObject()->name + "]"; break;
    case SketchValueType::Unset:
    case SketchValueType::Hole: out += "undefined"; break;
  }
}

std::string SketchMachine::textOf(const SketchValue& value) {
  std::string out;
  appendText(out, value);
  return out;
}

bool SketchMachine::canMakeText(std::size_t size, std::string& error) {
  if (size > MAX_TEXT_LENGTH) {
    error = "Text too long: a text may hold at most " + std::to_string(MAX_TEXT_LENGTH) + " characters.";
    return false;
  }
  if (!charge(TEXT_MADE_UNITS + textUnits(size), error)) return false;
  return canHold(size, error);
}

bool SketchMachine::charge(std::int64_t units, std::string& error) {
  if (!guard) return true;
  guard->charged += units;
  if (!guard->exhausted()) return true;
  error = std::string(STEP_LIMIT_MESSAGE);
  return false;
}

bool SketchMachine::canHold(std::size_t bytes, std::string& error) const {
  if (heap.liveBytes + bytes > MAX_SKETCH_MEMORY) {
    error = "Out of memory: the sketch would hold more than " + std::to_string(MAX_SKETCH_MEMORY >> 20) + " MiB.";
    return false;
  }
  return true;
}

const SketchValue& SketchCall::arg(int index) const {
  static const SketchValue UNSET;
  return index >= 0 && index < count_ ? args_[index] : UNSET;
}

double SketchCall::number(int index) const { return sketchToNumber(arg(index)); }

bool SketchCall::truthy(int index) const { return sketchTruthy(arg(index)); }

std::string SketchCall::text(int index) { return machine_.textOf(arg(index)); }

std::string SketchCall::textOf(const SketchValue& value) { return machine_.textOf(value); }

SketchValue SketchCall::makeText(std::string_view text) { return makeSketchText(machine_.heap, text); }

}  // namespace vw
