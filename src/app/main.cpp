// Program entry of the desktop application.
#include "ui/shell/Startup.h"

int main(int argc, char** argv) {
    return RunQuestrel(argc, argv);
}
