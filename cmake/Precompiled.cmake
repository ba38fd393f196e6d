# Precompiled headers: the Qt, standard and test headers that most files of a target include are
# parsed once per target instead of once per file. Sources still include what they use (the static
# checks read them without these headers), so turning this off changes nothing but build time.
option(QUESTREL_PCH "Precompile the headers most files include" OFF)

function(questrel_precompile target)
  if(QUESTREL_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# Test programs share the precompiled headers of the helper library they link.
function(questrel_precompile_like target helper)
  if(QUESTREL_PCH)
    target_precompile_headers(${target} REUSE_FROM ${helper})
  endif()
endfunction()

set(QUESTREL_PCH_CORE <QString> <QByteArray> <QFile> <QFileInfo> <QDir> <QDateTime> <QObject>
  <algorithm> <cstdint> <functional> <map> <memory> <mutex> <string> <string_view> <vector>)
set(QUESTREL_PCH_WIDGETS ${QUESTREL_PCH_CORE} <QAction> <QApplication> <QCheckBox> <QComboBox>
  <QDialog> <QHBoxLayout> <QLabel> <QLineEdit> <QMessageBox> <QPushButton> <QTreeWidget> <QVBoxLayout>)
