# Fails when a file of the engine (src/core, src/platform without its qt/
# folder) includes a header of Qt's GUI or widget modules or of a window layer.
# Run as: cmake -DROOT=<source dir> -P cmake/layercheck.cmake
file(GLOB _files ${ROOT}/src/core/*.h ${ROOT}/src/core/*.cpp
     ${ROOT}/src/platform/*.h ${ROOT}/src/platform/*.cpp)
set(_bad "")
# Qt's GUI and widget headers by module and by the names the engine might reach for.
set(_pattern "#[ \t]*include[ \t]*[<\"](QtWidgets|QtGui|QtPrintSupport|QWidget|QDialog|QMessageBox|QApplication|QGuiApplication|QComboBox|QLineEdit|QLabel|QCursor|QColor|QFont|QPixmap|QImage|QIcon|QPalette|QScreen|QPrinter|QKeyEvent|QMouseEvent|QFileDialog|QInputDialog|QAbstractButton|QPushButton|QCheckBox|QLayout|QVBoxLayout|QHBoxLayout|QGridLayout|QMdiArea|QMainWindow|(platform/qt|dialogs|controls|lists|registers|cashdocs|cashreports|contractors|admin|reports|reportui|app|tools)/)")
foreach(f IN LISTS _files)
  file(STRINGS ${f} _lines REGEX "${_pattern}")
  foreach(l IN LISTS _lines)
    file(RELATIVE_PATH _rel ${ROOT} ${f})
    list(APPEND _bad "${_rel}: ${l}")
  endforeach()
endforeach()
if(_bad)
  list(JOIN _bad "\n  " _text)
  message(FATAL_ERROR "The engine includes window headers:\n  ${_text}")
endif()
