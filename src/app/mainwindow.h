// The main window: the workspace (toolbar, circuit tabs, palette, canvas, properties) and its theme.
#pragma once

#include <QMainWindow>
#include <QMargins>
#include <map>
#include <string>
#include <string_view>

#include "dialogkinds.h"

class AppSession;
class CircuitCanvas;
class CircuitTabsBar;
class DialogFrame;
class PaletteWidget;
class PropertiesPanel;
class QCloseEvent;
class QKeyEvent;
class QMoveEvent;
class QResizeEvent;
class QShowEvent;
class QSplitter;
class ScopeStrip;
class ToolbarWidget;

class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int START_WIDTH = 1280;
  static constexpr int START_HEIGHT = 800;
  // The properties column is this wide at first and may be widened up to the maximum; the width
  // the user gives it is kept in the store under PROPERTIES_WIDTH_KEY.
  static constexpr int PROPERTIES_MIN_WIDTH = 224;
  static constexpr int PROPERTIES_MAX_WIDTH = 720;
  static constexpr const char* PROPERTIES_WIDTH_KEY = "circuit-simulator:propertiesWidth";

  explicit MainWindow(AppSession& session, QWidget* parent = nullptr);
  ~MainWindow() override;

  ToolbarWidget* toolbar() const { return toolbar_; }
  CircuitTabsBar* tabsBar() const { return tabsBar_; }
  PaletteWidget* palette() const { return palette_; }
  CircuitCanvas* canvas() const { return canvas_; }
  PropertiesPanel* properties() const { return properties_; }
  QSplitter* splitter() const { return splitter_; }
  ScopeStrip* scope() const { return scope_; }
  const std::string& theme() const { return theme_; }
  // The open frame of a toolbar dialog, or null.
  DialogFrame* openDialog() const;

  void applyTheme(std::string_view theme);
  void openDialog(DialogKind kind);
  // Saves the canvas as a PNG picture, asking where.
  void exportPicture();
  // The canvas drawn at twice its size, as the export saves it.
  QImage canvasPicture() const;
  // Shows the window in front of the others (a second start asks for this).
  void bringToFront();
  // The window's frame (wanted, with the decorations' margins around the inner area) made to fit the
  // available area of a screen: no larger than it, and moved inside it where it sticks out.
  static QRect fittedGeometry(const QRect& wanted, const QMargins& frame, const QRect& available);
  // Fits the window into the available area of its screen (at start and once it is shown with its frame).
  void fitToScreen();
  // The question asked when the window closes with unsaved work: "Save", "Discard" or "Cancel".
  static constexpr const char* UNSAVED_QUESTION_NAME = "unsavedQuestion";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Writes what a pending autosave would write; with unsaved work left, asks whether to save it.
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Says, once, that the window opened a fresh project because the last start never got going.
  void tellOfFreshStart();
  int storedPropertiesWidth();
  void keepPropertiesWidth();
  // The keys that act on the canvas: Delete or Backspace, R, Escape and the arrows. True when handled.
  bool canvasKey(const QKeyEvent& key);

  AppSession& session_;
  ToolbarWidget* toolbar_ = nullptr;
  CircuitTabsBar* tabsBar_ = nullptr;
  PaletteWidget* palette_ = nullptr;
  CircuitCanvas* canvas_ = nullptr;
  PropertiesPanel* properties_ = nullptr;
  QSplitter* splitter_ = nullptr;
  ScopeStrip* scope_ = nullptr;
  std::map<DialogKind, DialogFrame*> dialogs_;  // each made at its first opening
  std::string theme_;
  void fitToNewFrame();
  QMargins fittedFrame_;  // the decorations' margins when the window was last fitted
};
