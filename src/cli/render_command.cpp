// voltwick-sim render: paints the canvas of a circuit file after some ticks into a PNG picture.
#include "render_command.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <optional>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QBuffer>

#include "analysis/netlist.h"
#include "analysis/solve_failure.h"
#include "canvas_painter.h"
#include "cli_app.h"
#include "cli_message.h"
#include "state/circuit_file.h"
#include "document_ticks.h"
#include "render_launcher.h"
#include "output_file.h"
#include "state/settings.h"

namespace vw::cli {

namespace {

// Parsing fills a shared RenderOptions; render then checks the theme, loads the file, ticks its
// active circuit and gathers the results in a CanvasFrame. Only after that is Qt started and the
// frame painted into an image. The PNG is encoded in memory first, so writeOutputFile is reached
// only with a complete picture. Failures found here go through fail, which throws exit code 2 out
// of the callback.
struct RenderOptions {
  std::string file;
  std::string out;
  long long ticks = 1;
  double periodMs = 100;
  double timeSeconds = 0;
  std::string theme = "light";
  bool noGrid = false;
  std::string selected;
  double scale = 1;
};

[[noreturn]] void fail(const std::string& message) {
  printError(message);
  throw CLI::RuntimeError(2);
}

// Qt's notes about its surroundings (such as a missing runtime folder) are no concern of a
// picture; only its errors reach stderr.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << "voltwick-sim: " << message.toStdString() << "\n";
}

// Qt's own platform for drawing without a display, unless the caller chose one.
std::unique_ptr<QGuiApplication> startQt() {
  qInstallMessageHandler(quietQtMessages);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QGuiApplication keeps using argc and argv for as long as it lives, so they are static rather
  // than locals of this function.
  static int argc = 1;
  static char name[] = "voltwick-sim";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

void render(const RenderOptions& opts) {
  if (!isThemeName(opts.theme)) fail("render: \"" + opts.theme + "\" is not a theme (light, dark, midnight, cyber)");
  auto doc = readCircuitFile(opts.file);
  if (!doc) fail(doc.error());

  CanvasFrame frame;
  std::optional<size_t> active;
  if (!doc->circuits.empty()) {
    // An index past the end falls back to the last circuit: 5 in a document of 3 gives 2. The list
    // is not empty here, so size() - 1 cannot wrap around. With no circuits, active stays unset
    // and no tick runs.
    active = std::min(doc->activeIndex, doc->circuits.size() - 1);
    frame.circuit = doc->circuits[*active].circuit;
  }
  if (active) {
    // Each tick overwrites the results of the one before, so the frame ends with the last: 3 ticks
    // of 100 ms leave the step at 200 ms. With 0 ticks the callback never runs, which is why
    // solveResult is tested before use below.
    runDocumentTicks(*doc, opts.ticks, opts.periodMs, active,
                     [&](long long, double, const LoadedCircuit&, const StepResult& step) {
                       frame.solveResult = step.solveResult;
                       frame.oledFramebuffers = step.oledFramebuffers;
                       frame.rgbActivity = step.rgbActivity;
                     });
    if (frame.solveResult && !frame.solveResult->converged) {
      if (const auto why = explainSolveFailure(buildGraph(frame.circuit), *frame.solveResult)) {
        frame.solveFailureText = why->text;
        frame.blamedIds = why->componentIds;
      }
    }
  }
  frame.theme = opts.theme;
  frame.gridVisible = !opts.noGrid;
  frame.timeSeconds = opts.timeSeconds;
  if (!opts.selected.empty()) frame.selectedId = opts.selected;

  // Drawing text needs a live QGuiApplication, so it is held until render returns.
  const auto app = startQt();
  // Rounded rather than cut off, so that a product such as 95.99999 still gives 96 pixels.
  const int width = static_cast<int>(std::lround(CANVAS_WIDTH * opts.scale));
  const int height = static_cast<int>(std::lround(CANVAS_HEIGHT * opts.scale));
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has uninitialised pixels, which would show wherever the painter draws nothing.
  image.fill(Qt::white);
  {
    // The enclosing block ends the painter before the image is encoded, so all drawing is finished
    // by then.
    QPainter painter(&image);
    painter.scale(opts.scale, opts.scale);
    paintCanvasFrame(painter, frame);
  }
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
    fail("cannot write " + opts.out + ": the picture could not be encoded as PNG");
  }
  if (auto written = writeOutputFile(opts.out, std::string_view(png.constData(), static_cast<size_t>(png.size())));
      !written) {
    fail(written.error());
  }
}

}  // namespace

void addRenderCommand(CLI::App& app) {
  auto opts = std::make_shared<RenderOptions>();
  auto* cmd = app.add_subcommand("render", RENDER_SUMMARY);
  cmd->add_option("FILE", opts->file, "A circuit document, or a project export (its active circuit)")->required();
  cmd->add_option("--out", opts->out, "The PNG file to write")->required();
  cmd->add_option("--ticks", opts->ticks, "Ticks to run before painting (default 1; 0 solves nothing)")
      ->check(CLI::Range(0LL, 100000000LL));
  cmd->add_option("--period", opts->periodMs, "Milliseconds between ticks (default 100)")->check(CLI::PositiveNumber)
      ->check(NOT_NAN);
  cmd->add_option("--time", opts->timeSeconds, "Animation time in seconds (default 0)")
      ->check(CLI::Range(-1e9, 1e9))
      ->check(NOT_NAN);
  cmd->add_option("--theme", opts->theme, "Theme: light, dark, midnight or cyber (default light)");
  cmd->add_flag("--no-grid", opts->noGrid, "Leave out the grid");
  cmd->add_option("--selected", opts->selected, "Draw the component with this id selected");
  // At most 8: a picture of 7680 x 5120 pixels.
  cmd->add_option("--scale", opts->scale, "Pixels per canvas unit, 0.1 to 8 (default 1; 2 for a crisp picture)")
      ->check(CLI::Range(0.1, 8.0))
      ->check(NOT_NAN);
  cmd->callback([opts] { render(*opts); });
}

}  // namespace vw::cli
