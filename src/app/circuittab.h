// One circuit's tab: its name (a click opens the circuit, a double click renames it) and its "×".
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

class CircuitTab final : public QWidget {
  Q_OBJECT

 public:
  explicit CircuitTab(QWidget* parent = nullptr);

  // Shows a circuit: its id, its name, whether it is in the editor and whether it may be deleted.
  void showCircuit(const QString& circuitId, const QString& name, bool current, bool deletable);
  const QString& circuitId() const { return circuitId_; }
  QString name() const { return name_; }
  bool editing() const { return field_ != nullptr; }
  QLineEdit* nameField() const { return field_; }
  QToolButton* closeButton() const { return close_; }
  QLabel* nameLabel() const { return label_; }

 signals:
  void clicked(const QString& circuitId);
  void renamed(const QString& circuitId, const QString& name);
  void deleteRequested(const QString& circuitId);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void startEditing();
  void finishEditing();

  QString circuitId_;
  QString name_;
  bool deletable_ = false;
  QLabel* label_ = nullptr;
  QLineEdit* field_ = nullptr;
  QToolButton* close_ = nullptr;
};
