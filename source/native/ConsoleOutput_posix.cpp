#include "ConsoleOutput.h"

// Terminals here take the program's UTF-8 as it is written.
void ConsoleOutput::useUtf8() {}
