// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the tests find the programs and files of this build. Only TestPaths.cpp is compiled with
// the build's absolute paths, so that every other test file compiles the same in any clone (and a
// compiler cache serves it there).

#include <QString>

namespace TestPaths {
QString Cli();         // questrel-cli of this build
QString App();         // the desktop program of this build (empty when built without it)
QString StageDir();    // the build folder the programs run from (Data/, LNG/, Help/ beside them)
QString SourceDir();   // the checkout
QString FixturesDir(); // the recorded pages and bookmark files beside the checkout (may be absent)
} // namespace TestPaths
