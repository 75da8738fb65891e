# Precompiled headers: the library headers that nearly every file includes (the standard library, JSON,
# GoogleTest, Qt) are parsed once per target rather than once per file. Only outside headers go in, never
# our own, so that touching one of ours rebuilds no more than it did before.
#
# With ccache, a compile that uses a precompiled header is cached only under
# sloppiness = pch_defines,time_macros (the top-level CMakeLists.txt passes it to a ccache launcher).
option(VOLTWICK_PCH "Precompile the library headers that most files include" ON)

set(VOLTWICK_PCH_STD
  <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory> <optional> <set> <string>
  <string_view> <unordered_map> <utility> <variant> <vector>
  <nlohmann/json.hpp>)
set(VOLTWICK_PCH_GTEST <filesystem> <fstream> <sstream> <gtest/gtest.h>)
set(VOLTWICK_PCH_QT_GUI <QColor> <QFont> <QImage> <QPainter> <QPainterPath> <QPointF> <QRectF> <QString>)
set(VOLTWICK_PCH_QT_WIDGETS
  <QApplication> <QCheckBox> <QComboBox> <QFile> <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit>
  <QMessageBox> <QMouseEvent> <QPlainTextEdit> <QPushButton> <QScrollArea> <QTimer> <QVBoxLayout> <QWidget>)
set(VOLTWICK_PCH_QT_TEST <QSignalSpy> <QTemporaryDir> <QTest>)

# voltwick_precompile_headers(target HEADERS...): target precompiles the standard set and HEADERS.
function(voltwick_precompile_headers target)
  if(VOLTWICK_PCH)
    target_precompile_headers(${target} PRIVATE ${VOLTWICK_PCH_STD} ${ARGN})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # Without a timestamp in it, the same header precompiles to the same file, which ccache can reuse.
      target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
  endif()
endfunction()

# voltwick_share_precompiled_headers(target from HEADERS...): target uses the precompiled header of
# `from`, a target compiled with the same options (HEADERS are the ones `from` was given). GCC takes a
# header precompiled under other definitions when the header does not use them, and says so
# (-Winvalid-pch) and reads the headers as text when it cannot; clang refuses it outright, so under
# clang each target precompiles its own.
function(voltwick_share_precompiled_headers target from)
  if(NOT VOLTWICK_PCH)
    return()
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} REUSE_FROM ${from})
  else()
    voltwick_precompile_headers(${target} ${ARGN})
  endif()
endfunction()
