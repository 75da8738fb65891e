// The knob and sensor slider of the properties panel.
#include "knobslider.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "model/sensor_curves.h"

namespace {

// A figure to two significant digits, without a fraction from 10 up ("300", "2.5", "0.05").
QString roughly(double v) {
  if (v <= 0) return QStringLiteral("0");
  const double scale = std::pow(10, std::floor(std::log10(v)) - 1);
  const double rounded = std::round(v / scale) * scale;
  if (rounded >= 10) return QString::number(rounded, 'f', 0);
  return QString::number(rounded, 'g', 2);
}

}  // namespace

KnobSlider::KnobSlider(std::string type, QWidget* parent) : QWidget(parent), type_(std::move(type)) {
  setObjectName(QStringLiteral("knobSlider"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  reading_ = new QLabel;
  reading_->setObjectName(QStringLiteral("knobReading"));
  column->addWidget(reading_);
  slider_ = new QSlider(Qt::Horizontal);
  slider_->setRange(0, STEPS);
  slider_->setPageStep(STEPS / 20);
  slider_->setSingleStep(STEPS / 100);
  switch (vw::sensorInputOf(type_)) {
    case vw::SensorInput::Light: slider_->setAccessibleName(tr("Light level")); break;
    case vw::SensorInput::Temperature: slider_->setAccessibleName(tr("Temperature")); break;
    case vw::SensorInput::Force: slider_->setAccessibleName(tr("Force")); break;
    default: slider_->setAccessibleName(tr("Knob")); break;
  }
  column->addWidget(slider_);
  connect(slider_, &QSlider::valueChanged, this, &KnobSlider::moved);
  connect(slider_, &QSlider::sliderReleased, this, &KnobSlider::released);
}

void KnobSlider::showOhms(double ohms) {
  if (const auto position = vw::sensorSliderPosition(type_, ohms); position && !slider_->isSliderDown()) {
    const QSignalBlocker quiet(slider_);
    slider_->setValue(static_cast<int>(std::lround(*position * STEPS)));
  }
  const QString reading = readingOf(ohms);
  QString heading;
  switch (vw::sensorInputOf(type_)) {
    case vw::SensorInput::Light: heading = tr("Light — %1"); break;
    case vw::SensorInput::Temperature: heading = tr("Temperature — %1"); break;
    case vw::SensorInput::Force: heading = tr("Force — %1"); break;
    default: heading = tr("Turned — %1"); break;
  }
  reading_->setText(heading.arg(reading));
  slider_->setAccessibleDescription(reading);
}

QString KnobSlider::readingOf(double ohms) const {
  const auto input = vw::sensorInputAt(type_, ohms);
  if (!input) return QString();
  switch (vw::sensorInputOf(type_)) {
    case vw::SensorInput::Light: return tr("%1 lux").arg(roughly(*input));
    case vw::SensorInput::Temperature: return tr("%1 °C").arg(std::lround(*input));
    case vw::SensorInput::Force: return *input <= 0 ? tr("no force") : tr("%1 N").arg(roughly(*input));
    case vw::SensorInput::Turn: {
      const long percent = std::lround(*input * 100);
      if (percent <= 0) return tr("all the way down");
      if (percent >= 100) return tr("all the way up");
      if (percent == 50) return tr("halfway");
      return tr("%1% of the way up").arg(percent);
    }
    case vw::SensorInput::None: break;
  }
  return QString();
}

void KnobSlider::moved(int value) {
  const auto ohms = vw::sensorSliderOhms(type_, static_cast<double>(value) / STEPS);
  if (!ohms) return;
  const bool dragging = slider_->isSliderDown();
  emit turned(*ohms, dragging);
}

void KnobSlider::hideEvent(QHideEvent* event) {
  if (slider_->isSliderDown()) slider_->setSliderDown(false);
  QWidget::hideEvent(event);
}
