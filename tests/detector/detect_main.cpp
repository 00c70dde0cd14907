// A stand-alone driver for the `detect` command, for the detector tests
// (the product entry is `visagrid detect`, dispatched by the host program).
#include "tools/detect/detect_command.h"

int main(int argc, char** argv) { return RunDetectCommand(argc, argv); }
