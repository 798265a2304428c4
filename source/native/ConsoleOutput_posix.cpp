#include "ConsoleOutput.h"

// Terminals here take the program's UTF-8 as it is written.
void ConsoleOutput::useUtf8() {}

void ConsoleOutput::write (std::FILE* stream, const char* utf8Lines)
{
    std::fputs (utf8Lines, stream);
    std::fflush (stream);
}
