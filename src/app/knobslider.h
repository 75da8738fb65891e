// A slider that turns a knob or sets what a sensor senses: its reading in the learner's units above it
// ("300 lux", "25 °C", "halfway"). It only shows a resistance and tells of the learner's moves; the
// conversions are the catalogue's sensor curves.
#pragma once

#include <QWidget>
#include <string>

class QLabel;
class QSlider;

class KnobSlider final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int STEPS = 1000;  // the slider's travel in steps

  // For a type with a sensor curve (a knob, a photoresistor, a thermistor, a force sensor).
  explicit KnobSlider(std::string type, QWidget* parent = nullptr);

  // Shows the stored resistance: the slider where it stands and its reading.
  void showOhms(double ohms);
  QSlider* slider() const { return slider_; }
  QLabel* readingLabel() const { return reading_; }
  // The reading of the resistance in the type's input ("300 lux", "25 °C", "halfway").
  QString readingOf(double ohms) const;

 signals:
  // The learner moved the slider to a resistance; a drag's moves end with released.
  void turned(double ohms, bool dragging);
  void released();

 protected:
  // A slider hidden mid-drag (the panel moving on to another part) ends the drag.
  void hideEvent(QHideEvent* event) override;

 private:
  void moved(int value);

  std::string type_;
  QLabel* reading_ = nullptr;
  QSlider* slider_ = nullptr;
};
