// The board environment a sketch runs against: its predefined constants, functions and objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/expected.h"
#include "runtime/sketch_value.h"

namespace vw {

class SketchMachine;

// One predefined name of a board.
struct SketchPredefined {
  enum class Kind { Number, Text, Function, Object };

  std::string name;
  Kind kind = Kind::Number;
  double number = 0;        // Kind::Number
  std::string text;         // Kind::Text
  int functionId = 0;       // Kind::Function: passed back to SketchEnvironment::callFunction (ids >= 0)
  std::vector<std::pair<std::string, int>> members;  // Kind::Object: member name and function id

  static SketchPredefined constant(std::string name, double value) {
    SketchPredefined p;
    p.name = std::move(name);
    p.kind = Kind::Number;
    p.number = value;
    return p;
  }
  static SketchPredefined constant(std::string name, std::string value) {
    SketchPredefined p;
    p.name = std::move(name);
    p.kind = Kind::Text;
    p.text = std::move(value);
    return p;
  }
  static SketchPredefined function(std::string name, int id) {
    SketchPredefined p;
    p.name = std::move(name);
    p.kind = Kind::Function;
    p.functionId = id;
    return p;
  }
  static SketchPredefined object(std::string name, std::vector<std::pair<std::string, int>> members) {
    SketchPredefined p;
    p.name = std::move(name);
    p.kind = Kind::Object;
    p.members = std::move(members);
    return p;
  }
};

// The arguments of a call of a predefined function, with the conversions of the language.
class SketchCall {
 public:
  SketchCall(SketchMachine& machine, const SketchValue* args, int count) : machine_(machine), args_(args), count_(count) {}

  int count() const { return count_; }
  // The argument at index, unset past the end.
  const SketchValue& arg(int index) const;
  double number(int index) const;
  bool truthy(int index) const;
  // The text form of the argument; a stub converted this way counts as called.
  std::string text(int index);
  // The text form of any value, as text(index) does.
  std::string textOf(const SketchValue& value);
  SketchValue makeText(std::string_view text);

 private:
  SketchMachine& machine_;
  const SketchValue* args_;
  int count_;
};

// What a board offers to its sketch. The language itself always provides
// delay and delayMicroseconds (they suspend setup and loop), and the words
// true, false, null, undefined and this; an environment lists the rest.
// The environment must outlive every sketch compiled against it.
class SketchEnvironment {
 public:
  virtual ~SketchEnvironment() = default;

  virtual std::vector<SketchPredefined> predefinedNames() const = 0;
  // Runs a predefined function; an error stops the sketch with that message.
  virtual Expected<SketchValue> callFunction(int functionId, SketchCall& call) = 0;
  // What a call of a predefined function costs the step guard, in guard units (STEP_UNITS), asked
  // before the call runs: a function whose work grows with its arguments or the board's state says
  // so here, so that a loop of costly calls runs out of its budget as soon as a loop of cheap ones
  // takes as long. The same call in the same state must cost the same on every machine.
  virtual std::int64_t callCost(int functionId, const SketchCall& call) const {
    (void)functionId;
    (void)call;
    return 0;
  }
  // Writes a line to the board's serial log (the simulator's notices).
  virtual void log(const std::string& line) = 0;
  // Remembers the state a sketch can change (drives, serial, display), and tells whether it is the
  // same again, for finding a loop that repeats itself exactly. One that cannot tell says no.
  virtual void rememberState() {}
  virtual bool sameAsRemembered() const { return false; }
};

}  // namespace vw
