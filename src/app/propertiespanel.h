// The properties panel: the selected component's type and an editor for each of its properties.
#pragma once

#include <QKeySequence>
#include <QScrollArea>
#include <optional>
#include <string>
#include <unordered_map>

#include "analysis/dc_solver.h"
#include "analysis/ratings.h"
#include "model/circuit.h"
#include "model/shared_value.h"
#include "state/state_container.h"

class AppSession;
class DialogFrame;
class KnobSlider;
class QComboBox;
class QLabel;
class QVBoxLayout;
class SerialMonitor;
class SketchEditor;
class ValueField;

class PropertiesPanel final : public QScrollArea {
  Q_OBJECT

 public:
  static constexpr double PRESETS[] = {100, 220, 470, 1000, 4700, 10000, 47000, 100000};
  // Opens the sketch editor large, as the button beside it does.
  inline static const QKeySequence LARGE_SKETCH_KEYS{Qt::CTRL | Qt::SHIFT | Qt::Key_L};

  explicit PropertiesPanel(AppSession& session, QWidget* parent = nullptr);

  // The editors of the current selection, null when not shown (for tests).
  ValueField* valueField() const { return field_; }
  QLabel* valueLabel() const { return valueLabel_; }
  // The knob or sensor slider of a part with a sensor curve, null for others.
  KnobSlider* knobSlider() const { return knob_; }
  QLabel* rangeNote() const { return rangeNote_; }
  // Under the range note, for a resistor broken only by the rule for a resistor beside an LED: that
  // the rule is Voltwick's, and what the real part would do there.
  QLabel* ruleNote() const { return ruleNote_; }
  QComboBox* colorChoice() const { return color_; }
  SketchEditor* sketchEditor() const { return sketch_; }
  QLabel* errorNote() const { return errorNote_; }
  QLabel* tooLongNote() const { return tooLongNote_; }
  SerialMonitor* serialMonitor() const { return serial_; }
  // The frame showing the sketch editor large, while open.
  DialogFrame* largeSketch() const { return largeSketch_; }
  // Moves the sketch editor into a frame over the window until the frame closes.
  void openSketchLarge();

 private:
  void follow();
  void rebuild(const vw::Component* component);
  void refresh(const vw::Component& component);
  void addValueSection(const vw::Component& component, const vw::PropertyEditor& editor);
  // The valid ranges of the editor's parts, as their circuit holds them.
  const std::unordered_map<std::string, vw::ResistanceRange>& effectiveRanges();

  AppSession& session_;
  QVBoxLayout* column_ = nullptr;
  QWidget* sections_ = nullptr;
  std::optional<std::string> shownId_;
  std::string shownType_;
  std::optional<std::string> shownCircuit_;  // the circuit the shown part is in
  std::string valueKey_;
  ValueField* field_ = nullptr;
  QLabel* valueLabel_ = nullptr;
  KnobSlider* knob_ = nullptr;
  QLabel* rangeNote_ = nullptr;
  QLabel* ruleNote_ = nullptr;
  QLabel* stateLabel_ = nullptr;
  QComboBox* color_ = nullptr;
  SketchEditor* sketch_ = nullptr;
  QLabel* errorNote_ = nullptr;
  QLabel* tooLongNote_ = nullptr;
  SerialMonitor* serial_ = nullptr;
  DialogFrame* largeSketch_ = nullptr;
  // The ranges of the lists they were worked out from.
  vw::Circuit rangesCircuit_;
  std::optional<std::unordered_map<std::string, vw::ResistanceRange>> ranges_;
  // The rule's sentence for each resistor it breaks, for the lists and result it was worked out from.
  vw::Circuit ruleCircuit_;
  vw::Shared<vw::SolveResult> ruleResult_;
  std::unordered_map<std::string, std::string> ruleSentences_;
  vw::Subscription subscription_;
};
