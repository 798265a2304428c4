#include "ConsoleOutput.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>

namespace
{
    UINT codePageBefore = 0;

    void restoreCodePage()
    {
        SetConsoleOutputCP (codePageBefore);
    }
}

void ConsoleOutput::useUtf8()
{
    // The bytes go out exactly as written, '\n' line ends included: the same text as on every other
    // system, whether it goes to a console, a file or another program.
    _setmode (_fileno (stdout), _O_BINARY);
    _setmode (_fileno (stderr), _O_BINARY);

    // A console shows bytes in its own code page (an OEM one, 437 or 850, by default), whatever the
    // program's: it is switched to UTF-8 while the program runs, and back for the commands after it.
    // Without a console (output to a file or a pipe) there is nothing to switch.
    codePageBefore = GetConsoleOutputCP();

    if (codePageBefore == 0 || codePageBefore == CP_UTF8)
        return;

    if (SetConsoleOutputCP (CP_UTF8))
        std::atexit (restoreCodePage);
}
