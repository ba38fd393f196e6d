// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry of the desktop application.
#include "app/Startup.h"

int main(int argc, char** argv) {
    return RunQuestrel(argc, argv);
}
