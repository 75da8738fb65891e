// The window's one binding to the core's store: the store's type and the fields the views read.
// Views read the editor's circuit and results only through these, so a change in how the store
// lays out its state touches this file alone.
#pragma once

#include <optional>
#include <string>

#include "state/app_store.h"
#include "state/history_store.h"

namespace vw::app {

using Store = AppStore;
using StoreState = AppState;

inline const ComponentListPtr& editorComponents(const StoreState& s) { return s.components; }
inline const WireListPtr& editorWires(const StoreState& s) { return s.wires; }
inline const std::optional<std::string>& editorSelectedId(const StoreState& s) { return s.editor.selectedId; }
inline bool canUndo(const StoreState& s) { return !s.editor.past->empty(); }
inline bool canRedo(const StoreState& s) { return !s.editor.future->empty(); }
inline const Shared<SolveResult>& editorSolveResult(const StoreState& s) { return s.editor.solveResult; }
inline const Shared<OledFramebufferMap>& editorOledFramebuffers(const StoreState& s) { return s.editor.oledFramebuffers; }
inline const Shared<RgbActivityMap>& editorRgbActivity(const StoreState& s) { return s.editor.rgbActivity; }
inline const Shared<Esp32ErrorMap>& editorEsp32Errors(const StoreState& s) { return s.editor.esp32Errors; }
inline const Shared<Esp32ErrorLineMap>& editorEsp32ErrorLines(const StoreState& s) { return s.editor.esp32ErrorLines; }
inline const Shared<SerialMap>& editorEsp32Serial(const StoreState& s) { return s.editor.esp32Serial; }

// The selected component of the editor's circuit, or null.
inline ComponentPtr selectedComponent(const StoreState& s) {
  const auto& id = editorSelectedId(s);
  if (!id) return nullptr;
  for (const auto& c : *editorComponents(s))
    if (c && c->id == *id) return c;
  return nullptr;
}

}  // namespace vw::app
