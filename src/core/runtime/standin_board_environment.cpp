// A stand-in board environment: every predefined name of an ESP32 board, with a serial log and no circuit behind it.
#include "runtime/standin_board_environment.h"

#include "runtime/board_api.h"

namespace vw {

std::vector<SketchPredefined> StandInBoardEnvironment::predefinedNames() const { return boardPredefinedNames(); }

Expected<SketchValue> StandInBoardEnvironment::callFunction(int functionId, SketchCall& call) {
  switch (functionId) {
    case PIN_MODE:
    case DIGITAL_WRITE:
    case ANALOG_WRITE:
      call.text(0);  // a pin becomes a label, which counts as a call of a stub
      return SketchValue();
    case DIGITAL_READ:
    case ANALOG_READ:
    case PULSE_IN:
      call.text(0);
      return SketchValue::number(0);
    case MILLIS: return SketchValue::number(millisValue);
    case SERIAL_BEGIN: return SketchValue();
    case SERIAL_PRINT: serialLineBuffer += call.text(0); return SketchValue();
    case SERIAL_PRINTLN: {
      std::string line = std::move(serialLineBuffer);
      serialLineBuffer.clear();
      if (call.arg(0).type() != SketchValueType::unset) line += call.text(0);
      log(line);
      return SketchValue();
    }
    case DISPLAY_BEGIN: return SketchValue::boolean(true);
    default: return SketchValue();  // drawing: nothing to draw on
  }
}

void StandInBoardEnvironment::log(const std::string& line) { serialLog.push_back(line); }

}  // namespace vw
