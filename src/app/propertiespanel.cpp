// The properties panel: the selected component's type and an editor for each of its properties.
#include "propertiespanel.h"

#include "assist/diagnostics.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>
#include <QVBoxLayout>

#include "analysis/netlist.h"
#include "assist/diagnostics.h"
#include "appsession.h"
#include "scopestrip.h"
#include "assistantrequestview.h"
#include "model/catalogue.h"
#include "model/sensor_curves.h"
#include "knobslider.h"
#include "serialmonitor.h"
#include "dialogframe.h"
#include "showntext.h"
#include "sidecolumn.h"
#include "sketcheditor.h"
#include "sketchhelp.h"
#include "valuefield.h"

namespace {

// Only the first letter changes, so "red" reads "Red"; an empty text stays empty.
QString capitalised(std::string_view s) {
  QString t = qtext(s);
  if (!t.isEmpty()) t[0] = t[0].toUpper();
  return t;
}

QLabel* label(const QString& t, const char* name = nullptr) {
  auto* l = new QLabel(t);
  l->setWordWrap(true);
  if (name) l->setObjectName(QLatin1String(name));
  return l;
}

// The label text of a value section for the stored value.
QString valueLabelText(const std::string& key, double value) {
  // These three keys put the formatted value into the label. Any other key gets the distance
  // wording, where the number stands in the field alone.
  if (key == "resistance") return QStringLiteral("Resistance — ") + QString::fromStdString(vw::formatOhms(value));
  if (key == "voltage") return QStringLiteral("Voltage — ") + QString::fromStdString(vw::formatVolts(value));
  if (key == "current") return QStringLiteral("Current — ") + QString::fromStdString(vw::formatAmps(value));
  return QStringLiteral("Simulated Distance (cm)");
}

// A value and its unit kept on one line: the space between them does not break.
QString unbroken(const std::string& value) { return QString::fromStdString(value).replace(QLatin1Char(' '), QChar(0x00A0)); }

}  // namespace

// Sets up the column, the shortcut and the store subscription, then shows the text for no
// selection. From then on each store change goes through follow.
PropertiesPanel::PropertiesPanel(AppSession& session, QWidget* parent) : QScrollArea(parent), session_(session) {
  setObjectName(QStringLiteral("properties"));
  column_ = setUpSideColumn(this, 224, QStringLiteral("propertiesContent"), QStringLiteral("Properties"), 12);
  // The stretch stays last and holds the sections at the top; rebuild inserts them before it.
  column_->addStretch(1);
  // Works wherever the focus is in the window; openSketchLarge does nothing while no sketch is
  // shown.
  auto* large = new QShortcut(LARGE_SKETCH_KEYS, this, this, &PropertiesPanel::openSketchLarge, Qt::WindowShortcut);
  large->setObjectName(QStringLiteral("openLargeShortcut"));
  subscription_ = session_.store().container().subscribe([this](const auto&, const auto&) { follow(); });
  rebuild(nullptr);
}

void PropertiesPanel::follow() {
  const auto& state = session_.store().state();
  const vw::ComponentPtr selected = vw::app::selectedComponent(state);
  // Parts of another circuit are other parts, even with the same id (examples share their boards' ids).
  const bool same = selected ? (shownId_ && *shownId_ == selected->id && shownType_ == selected->type &&
                                shownCircuit_ == state.activeCircuitId)
                             : !shownId_;
  if (!same) {
    rebuild(selected.get());
  } else if (selected) {
    refresh(*selected);
  }
}

// Opens a frame over the window and lends it the panel's own sketch editor. Returns early when
// there is no sketch or the frame is already open, since the one editor can be in only one place.
void PropertiesPanel::openSketchLarge() {
  if (!sketch_ || largeSketch_) return;
  auto* column = static_cast<QVBoxLayout*>(sketch_->parentWidget()->layout());
  // Remembered before the move, because adding the editor to the frame takes it out of this
  // column.
  const int place = column->indexOf(sketch_);
  auto* main = qobject_cast<QMainWindow*>(window());
  QWidget* host = main && main->centralWidget() ? main->centralWidget() : window();
  // Seven tenths of the host's width, but at least 448: a host 1200 wide gives 840, while one 600
  // wide would give 420 and gets 448.
  largeSketch_ = new DialogFrame(QStringLiteral("Sketch (C++)"), host, std::max(448, host->width() * 7 / 10));
  largeSketch_->setObjectName(QStringLiteral("largeSketch"));
  largeSketch_->panel()->setMinimumHeight(host->height() * 8 / 10);
  // The very editor moves into the frame, with its text, its marks and its undo, and comes back on closing.
  SketchEditor* editor = sketch_;
  editor->setLarge(true);
  largeSketch_->body()->addWidget(editor, 1);
  // column belongs to the sections the editor came from, so it may be used only while sketch_ is
  // still this editor; after a rebuild those sections are on their way out.
  connect(largeSketch_, &DialogFrame::closed, this, [this, editor, column, place] {
    editor->setLarge(false);
    if (sketch_ == editor) column->insertWidget(place, editor);
    else editor->deleteLater();  // the panel moved on to another part meanwhile
    // The frame is the sender of this signal, so it must not be deleted before the handler has
    // returned.
    largeSketch_->deleteLater();
    largeSketch_ = nullptr;
    if (sketch_ == editor) editor->setFocus();
  });
  largeSketch_->open();
  editor->setFocus();
}

void PropertiesPanel::rebuild(const vw::Component* component) {
  if (largeSketch_) largeSketch_->dismiss();
  if (sections_) {
    // Editors being left close their transactions before they go.
    sections_->hide();
    sections_->deleteLater();
  }
  field_ = nullptr;
  knob_ = nullptr;
  valueLabel_ = rangeNote_ = ruleNote_ = stateLabel_ = errorNote_ = tooLongNote_ = nullptr;
  color_ = nullptr;
  sketch_ = nullptr;
  serial_ = nullptr;
  valueKey_.clear();
  sections_ = new QWidget;
  auto* column = new QVBoxLayout(sections_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column_->insertWidget(1, sections_);
  shownId_.reset();
  shownType_.clear();
  if (!component) {
    column->addWidget(label(QStringLiteral("Select a component to edit its values."), "muted"));
    sections_->show();
    return;
  }
  shownId_ = component->id;
  shownType_ = component->type;
  shownCircuit_ = session_.store().state().activeCircuitId;
  // A part of an unknown type is headed by its type, which a document may make of any length.
  auto* typeLabel = label(shownText(vw::componentLabelOrType(component->type)));
  QFont typeFont = typeLabel->font();
  typeFont.setPixelSize(14);
  typeFont.setWeight(QFont::Medium);
  typeLabel->setFont(typeFont);
  column->addWidget(typeLabel);

  auto& store = session_.store();
  const std::string id = component->id;
  const vw::ComponentTypeInfo* row = vw::componentTypeInfo(component->type);
  const vw::PropertyEditor editor = row ? row->editor : vw::PropertyEditor{};
  switch (editor.kind) {
    case vw::EditorKind::ResistanceField: {
      addValueSection(*component, editor);
      if (vw::sensorInputOf(component->type) != vw::SensorInput::None) {
        // The stored value stays the resistance: the slider sets it through the type's curve. A drag
        // is one step; a key or a click beside the handle is a step of its own.
        knob_ = new KnobSlider(component->type);
        connect(knob_, &KnobSlider::turned, this, [&store, id](double ohms, bool dragging) {
          store.beginTransaction();
          store.setProperty(id, "resistance", ohms);
          if (!dragging) store.endTransaction();
        });
        connect(knob_, &KnobSlider::released, this, [&store] { store.endTransaction(); });
        column->addWidget(knob_);
      }
      auto* presets = new QWidget;
      auto* grid = new QGridLayout(presets);
      grid->setContentsMargins(0, 0, 0, 0);
      grid->setSpacing(4);
      int i = 0;
      for (const double ohms : PRESETS) {
        auto* b = new QPushButton(QString::fromStdString(vw::formatOhms(ohms)));
        b->setObjectName(QStringLiteral("preset"));
        b->setAccessibleName(b->text());
        connect(b, &QPushButton::clicked, this, [&store, id, ohms] { store.setProperty(id, "resistance", ohms); });
        grid->addWidget(b, i / 3, i % 3);
        ++i;
      }
      column->addWidget(presets);
      rangeNote_ = label(QString(), "errorNote");
      column->addWidget(rangeNote_);
      ruleNote_ = label(QString(), "muted");
      column->addWidget(ruleNote_);
      break;
    }
    case vw::EditorKind::ValueField:
      addValueSection(*component, editor);
      break;
    case vw::EditorKind::ColorChoice:
      column->addWidget(label(QStringLiteral("Color")));
      color_ = new QComboBox;
      color_->setAccessibleName(QStringLiteral("Color"));
      for (const auto c : vw::LED_COLORS) color_->addItem(capitalised(c), qtext(c));
      connect(color_, &QComboBox::activated, this, [this, &store, id](int index) {
        store.setProperty(id, "color", color_->itemData(index).toString().toStdString());
      });
      column->addWidget(color_);
      break;
    case vw::EditorKind::SketchEditor: {
      auto* sketchHeading = new QHBoxLayout;
      sketchHeading->addWidget(label(QStringLiteral("Sketch (C++)")));
      sketchHeading->addStretch(1);
      auto* large = new QPushButton(QStringLiteral("Open Large"));
      large->setObjectName(QStringLiteral("openLarge"));
      large->setAccessibleName(QStringLiteral("Open the sketch editor large"));
      large->setToolTip(
          QStringLiteral("Open the sketch editor large (%1)").arg(LARGE_SKETCH_KEYS.toString(QKeySequence::NativeText)));
      connect(large, &QPushButton::clicked, this, &PropertiesPanel::openSketchLarge);
      sketchHeading->addWidget(large);
      column->addLayout(sketchHeading);
      sketch_ = new SketchEditor;
      connect(sketch_, &SketchEditor::codeEdited, this, [&store, id](const QString& code) {
        store.beginTransaction();
        store.setProperty(id, "code", code.toStdString());
      });
      connect(sketch_, &SketchEditor::left, this, [&store] { store.endTransaction(); });
      column->addWidget(sketch_);
      tooLongNote_ = label(QString(), "errorNote");
      column->addWidget(tooLongNote_);
      column->addWidget(newSketchHelpLine());
      errorNote_ = label(QString(), "errorNote");
      column->addWidget(errorNote_);
      column->addWidget(newCodeReview(session_, id));
      column->addWidget(label(QStringLiteral("Serial Monitor")));
      serial_ = new SerialMonitor;
      column->addWidget(serial_);
      break;
    }
    case vw::EditorKind::Toggle: {
      stateLabel_ = label(QString());
      column->addWidget(stateLabel_);
      auto* toggle = new QPushButton(QStringLiteral("Toggle"));
      toggle->setAccessibleName(QStringLiteral("Toggle"));
      connect(toggle, &QPushButton::clicked, this, [&store, id] { store.toggleClosed(id); });
      column->addWidget(toggle, 0, Qt::AlignLeft);
      break;
    }
    case vw::EditorKind::None:
      break;
  }
  if (auto* scope = newAddToScopeButton(session_, *component)) column->addWidget(scope, 0, Qt::AlignLeft);
  sections_->show();
  refresh(*component);
}

// Adds the label and number field for one numeric property to the current sections_, which must
// already have its layout. valueKey_ set here tells refresh which property to read.
void PropertiesPanel::addValueSection(const vw::Component& component, const vw::PropertyEditor& editor) {
  auto& store = session_.store();
  const std::string id = component.id;
  valueKey_ = std::string(editor.key);
  valueLabel_ = label(QString());
  field_ = new ValueField(editor.minimum, editor.step);
  field_->setAccessibleName(qtext(editor.key));
  // The key is captured as a copy, because rebuild clears valueKey_ while the old field can still
  // send a signal as it is hidden.
  connect(field_, &ValueField::valueEdited, this, [&store, id, key = valueKey_](double value) {
    store.beginTransaction();
    store.setProperty(id, key, value);
  });
  connect(field_, &ValueField::left, this, [&store] { store.endTransaction(); });
  auto* layout = static_cast<QVBoxLayout*>(sections_->layout());
  layout->addWidget(valueLabel_);
  layout->addWidget(field_);
}

// Keeps the ranges from the last call together with the lists they were worked out from. The
// returned reference holds only until a later call works them out anew.
const std::unordered_map<std::string, vw::ResistanceRange>& PropertiesPanel::effectiveRanges() {
  const auto& s = session_.store().state();
  const auto& components = vw::app::editorComponents(s);
  const auto& wires = vw::app::editorWires(s);
  // The netlist is built again only when the component or wire list is replaced.
  if (!ranges_ || rangesCircuit_.components != components || rangesCircuit_.wires != wires) {
    rangesCircuit_ = vw::Circuit(components, wires);
    ranges_ = vw::effectiveRanges(vw::buildGraph(rangesCircuit_));
  }
  return *ranges_;
}

void PropertiesPanel::refresh(const vw::Component& component) {
  const auto& s = session_.store().state();
  if (field_) {
    const double value = component.properties.number(valueKey_).value_or(0);
    field_->showValue(value);
    valueLabel_->setText(valueLabelText(valueKey_, value));
    if (knob_) knob_->showOhms(value);
  }
  if (rangeNote_) {
    QString note;
    const auto& result = vw::app::editorSolveResult(s);
    if (result && result->isBroken(component.id)) {
      if (const auto range = effectiveRanges().find(component.id); range != effectiveRanges().end())
        note = QStringLiteral("⚠ Out of range — valid: ") + unbroken(vw::formatOhmsRange(range->second));
    }
    rangeNote_->setText(note);
    rangeNote_->setVisible(!note.isEmpty());
  }
  if (ruleNote_) {
    QString rule;
    const auto& result = vw::app::editorSolveResult(s);
    if (result && result->isBroken(component.id)) {
      effectiveRanges();  // brings rangesCircuit_ up to the editor's lists
      // The real part's current takes a solve of the circuit with the resistor kept in: once for each
      // circuit and each result that differs in what it depends on (a running board solves every tick).
      const bool sameResult = ruleResult_ == result ||
                              (ruleResult_ && ruleResult_->brokenComponentIds == result->brokenComponentIds &&
                               ruleResult_->drivenTerminalIds == result->drivenTerminalIds &&
                               ruleResult_->nodeVoltages == result->nodeVoltages);
      if (!sameResult || ruleCircuit_.components != rangesCircuit_.components ||
          ruleCircuit_.wires != rangesCircuit_.wires) {
        ruleCircuit_ = rangesCircuit_;
        ruleResult_ = result;
        ruleSentences_.clear();
        for (const auto& b : vw::ledNeighbourRuleBreaks(vw::buildGraph(rangesCircuit_), *result))
          ruleSentences_[b.componentId] = vw::ledNeighbourRuleSentence(b);
      }
      if (const auto it = ruleSentences_.find(component.id); it != ruleSentences_.end())
        rule = QString::fromStdString(it->second);
    }
    ruleNote_->setText(rule);
    ruleNote_->setVisible(!rule.isEmpty());
  }
  if (color_) {
    const std::string* c = component.properties.text("color");
    const std::string_view color = c ? std::string_view(*c) : std::string_view("red");
    const auto known = std::find(vw::LED_COLORS.begin(), vw::LED_COLORS.end(), color);
    const int index = known == vw::LED_COLORS.end() ? -1 : static_cast<int>(known - vw::LED_COLORS.begin());
    // A colour of no choice (a document may bring any text) stands in the box as the stored text
    // starts, until the learner picks a colour.
    color_->setPlaceholderText(index < 0 ? shownText(color) : QString());
    color_->setCurrentIndex(index);
  }
  if (stateLabel_) stateLabel_->setText(QStringLiteral("State — ") + QString::fromStdString(vw::getValueLabel(component)));
  if (sketch_) {
    const std::string* code = component.properties.text("code");
    sketch_->showCode(code ? std::string_view(*code) : std::string_view());
    tooLongNote_->setVisible(sketch_->tooLong());
    if (sketch_->tooLong())
      tooLongNote_->setText(tr("This sketch is too long to edit here (%1 MB; the editor takes up to %2 MB). Its start is "
                               "shown; the sketch is kept whole.")
                                .arg(static_cast<double>(code->size()) / 1e6, 0, 'f', 1)
                                .arg(static_cast<double>(SKETCH_EDIT_MAX_BYTES) / 1e6, 0, 'f', 1));
    QString error;
    if (const auto* entry = vw::app::editorEsp32Errors(s)->find(component.id); entry && *entry && !(*entry)->empty())
      error = QString::fromStdString(**entry);
    errorNote_->setText(error.isEmpty() ? QString() : QStringLiteral("⚠ ") + error);
    errorNote_->setVisible(!error.isEmpty());
    const auto* line = vw::app::editorEsp32ErrorLines(s)->find(component.id);
    sketch_->showErrorLine(line && *line ? **line : 0);
    const auto* lines = vw::app::editorEsp32Serial(s)->find(component.id);
    serial_->showLines(lines ? *lines : std::vector<std::string>{});
  }
}
