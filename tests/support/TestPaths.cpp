// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestPaths.h"

namespace TestPaths {
// Each function returns a path the build fixes when this file is compiled, so a changed path takes
// effect only after rebuilding.
QString Cli() {
    return QStringLiteral(QUESTREL_CLI);
}
QString App() {
    return QStringLiteral(QUESTREL_APP);
}
QString StageDir() {
    return QStringLiteral(QUESTREL_STAGE_DIR);
}
QString SourceDir() {
    return QStringLiteral(QUESTREL_SOURCE_DIR);
}
QString FixturesDir() {
    return QStringLiteral(QUESTREL_FIXTURES_DIR);
}
} // namespace TestPaths
