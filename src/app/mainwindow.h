// The main window: the workspace (toolbar, circuit tabs, palette, canvas, properties) and its theme.
#pragma once

#include <QMainWindow>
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
class QKeyEvent;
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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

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
};
