# Fails when a file of the engine (src/core, src/engine, src/platform without
# its qt/ folder) includes a header of Qt's GUI or widget modules or of a layer
# above it, or when a file of the report engine (src/reportengine) includes a
# widget or print-support header or a header of a window layer, or when a file
# of the engine's tests (tests/core, tests/tools, tests/engine and the QtCore
# part of tests/common; not the runner testmain.cpp, built for every kind)
# includes a Qt GUI or widget header, a header of a layer above the engine or
# of the tests' GUI part (common/gui/). A file of src/engine or
# src/reportengine must never ask or tell the user anything itself: it may not
# include the desktop door (platform/desktop.h) nor call MsgBox, InputBox or
# desktop(); it returns the question or the refusal as its outcome.
# Run as: cmake -DROOT=<source dir> -P cmake/layercheck.cmake
cmake_policy(SET CMP0007 NEW)
set(_windows "platform/qt|dialogs|controls|lists|registers|cashdocs|cashreports|contractors|admin|reportui|app|tools")
set(_widgets "QtWidgets|QtPrintSupport|QWidget|QDialog|QMessageBox|QApplication|QComboBox|QLineEdit|QLabel|QPrinter|QPrintDialog|QFileDialog|QInputDialog|QAbstractButton|QPushButton|QCheckBox|QLayout|QVBoxLayout|QHBoxLayout|QGridLayout|QMdiArea|QMainWindow")
set(_gui "QtGui|QGuiApplication|QCursor|QColor|QFont|QPixmap|QImage|QIcon|QPalette|QScreen|QKeyEvent|QMouseEvent|QPainter|QPdfWriter")

file(GLOB _engine ${ROOT}/src/core/*.h ${ROOT}/src/core/*.cpp
     ${ROOT}/src/platform/*.h ${ROOT}/src/platform/*.cpp)
file(GLOB_RECURSE _engine2 ${ROOT}/src/engine/*.h ${ROOT}/src/engine/*.cpp)
list(APPEND _engine ${_engine2})
file(GLOB_RECURSE _report ${ROOT}/src/reportengine/*.h ${ROOT}/src/reportengine/*.cpp)
file(GLOB_RECURSE _tests ${ROOT}/tests/engine/*.h ${ROOT}/tests/engine/*.cpp)
file(GLOB _tests2 ${ROOT}/tests/core/*.h ${ROOT}/tests/core/*.cpp ${ROOT}/tests/tools/*.h ${ROOT}/tests/tools/*.cpp
     ${ROOT}/tests/common/*.h ${ROOT}/tests/common/*.cpp)
list(APPEND _tests ${_tests2})
list(REMOVE_ITEM _tests ${ROOT}/tests/common/testmain.cpp)

set(_bad "")
macro(_check files pattern)
  foreach(f IN LISTS ${files})
    file(STRINGS ${f} _lines REGEX "${pattern}")
    foreach(l IN LISTS _lines)
      file(RELATIVE_PATH _rel ${ROOT} ${f})
      list(APPEND _bad "${_rel}: ${l}")
    endforeach()
  endforeach()
endmacro()
_check(_engine "#[ \t]*include[ \t]*[<\"](${_widgets}|${_gui}|(reportengine|${_windows})/)")
_check(_report "#[ \t]*include[ \t]*[<\"](${_widgets}|(${_windows})/)")
_check(_tests "#[ \t]*include[ \t]*[<\"](${_widgets}|${_gui}|(reportengine|${_windows}|common/gui)/)")
if(_bad)
  list(JOIN _bad "\n  " _text)
  message(FATAL_ERROR "A lower layer includes a header of a layer above it:\n  ${_text}")
endif()

# The engine and the report engine never ask: no door, no message box, no input box.
set(_asks "")
foreach(f IN LISTS _engine2 _report)
  file(STRINGS ${f} _lines REGEX "(^|[^A-Za-z0-9_])(MsgBox|InputBox|desktop)[ \t]*\\(|#[ \t]*include[ \t]*[<\"]platform/desktop\\.h")
  foreach(l IN LISTS _lines)
    # A comment may name them.
    if(NOT l MATCHES "^[ \t]*//")
      file(RELATIVE_PATH _rel ${ROOT} ${f})
      list(APPEND _asks "${_rel}: ${l}")
    endif()
  endforeach()
endforeach()
if(_asks)
  list(JOIN _asks "\n  " _text)
  message(FATAL_ERROR "The engine (src/engine, src/reportengine) must not ask or tell the user itself: return the question "
                      "(platform/question.h) or the refusal text as the outcome and let the window show it "
                      "through the desktop door:\n  ${_text}")
endif()
