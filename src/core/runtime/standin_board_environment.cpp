// A stand-in board environment: every predefined name of an ESP32 board, with a serial log and no circuit behind it.
#include "runtime/standin_board_environment.h"

#include "runtime/board_api.h"
#include "runtime/serial_line.h"

namespace vw {

std::vector<SketchPredefined> StandInBoardEnvironment::predefinedNames() const { return boardPredefinedNames(); }

Expected<SketchValue> StandInBoardEnvironment::callFunction(int functionId, SketchCall& call) {
  std::string scratch;  // the text form of an argument that is not a text
  switch (static_cast<BoardFunction>(functionId)) {
    case BoardFunction::PinMode:
    case BoardFunction::DigitalWrite:
    case BoardFunction::AnalogWrite:
      call.text(0);  // a pin becomes a label, which counts as a call of a stub
      return SketchValue();
    case BoardFunction::DigitalRead:
    case BoardFunction::AnalogRead:
    case BoardFunction::PulseIn:
      call.text(0);
      return SketchValue::number(0);
    case BoardFunction::Millis: return SketchValue::number(millisValue);
    case BoardFunction::SerialBegin: return SketchValue();
    case BoardFunction::SerialPrint: serialLine_.print(textArgument(call, 0, scratch)); return SketchValue();
    case BoardFunction::SerialPrintln:
      if (call.arg(0).type() != SketchValueType::Unset) serialLine_.print(textArgument(call, 0, scratch));
      serialLog.push_back(serialLine_.finishLine());
      return SketchValue();
    default:
      if (isDisplayFunction(static_cast<BoardFunction>(functionId))) {
        return display.call(static_cast<BoardFunction>(functionId), call);
      }
      if (isHelperFunction(static_cast<BoardFunction>(functionId))) {
        return callHelperFunction(static_cast<BoardFunction>(functionId), call, random_, millisValue);
      }
      return SketchValue();
  }
}

std::int64_t StandInBoardEnvironment::callCost(int functionId, const SketchCall& call) const {
  return boardCallCost(static_cast<BoardFunction>(functionId), call, display.draft);
}

void StandInBoardEnvironment::log(const std::string& line) { serialLog.push_back(boundedSerialLine(line)); }

}  // namespace vw
