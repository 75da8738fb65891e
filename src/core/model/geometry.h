// Component geometry: the grid, pin layouts, rotation, creation, bounds and terminal lookups.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/circuit.h"

namespace vw {

inline constexpr double GRID_SIZE = 40;

struct PinPosition {
  double x = 0;
  double y = 0;
  std::optional<std::string_view> label;
};

struct PlacedPin {
  double x = 0;
  double y = 0;
  std::optional<std::string_view> label;
};

struct ComponentBounds {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

// The multiple of GRID_SIZE nearest to v; an exact half goes up.
double snapToGrid(double v);

const std::vector<PinPosition>& getPinLayout(std::string_view type);
std::vector<PlacedPin> getTerminalPositions(std::string_view type, double x, double y, double rotation);

// A new terminal id: "t", nowMs in lowercase base 36, then the next value of
// the process-wide terminal counter (1 for the first terminal made).
std::string makeTerminalId(double nowMs);

// A new component at (x, y), rotation 0, with fresh terminals and default properties.
// nowMs is the creation time used in the terminal ids.
Component createComponent(std::string id, std::string_view type, double x, double y, double nowMs);

// A copy whose terminal positions follow its type, position and rotation. Terminals
// beyond the type's layout keep their positions.
Component withRecomputedTerminals(const Component& component);

ComponentBounds getComponentBounds(const Component& component);
bool hitTestComponent(const Component& component, double px, double py);

struct TerminalHit {
  const Component* component = nullptr;
  const Terminal* terminal = nullptr;
  int index = -1;
};

std::optional<TerminalHit> findTerminalAt(const ComponentList& components, double px, double py);
const Terminal* findTerminalById(const ComponentList& components, std::string_view terminalId);
std::optional<TerminalHit> findTerminalOwner(const ComponentList& components, std::string_view terminalId);

}  // namespace vw
