#include "ConsoleOutput.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <vector>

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

void ConsoleOutput::write (std::FILE* stream, const char* utf8Lines)
{
    // The C library hands a console its unbuffered streams one byte at a time, and a console shows
    // each byte of a character written alone as a character of its own (a replacement mark). A
    // console is therefore given the whole text at once, in its own UTF-16, whatever its code page;
    // a file or a pipe gets the bytes as written, in one piece.
    std::fflush (stream);
    auto* handle = reinterpret_cast<HANDLE> (_get_osfhandle (_fileno (stream)));
    DWORD mode = 0;

    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode (handle, &mode))
    {
        const auto bytes = (int) std::strlen (utf8Lines);
        std::vector<wchar_t> text ((size_t) bytes + 1);
        const auto length = MultiByteToWideChar (CP_UTF8, 0, utf8Lines, bytes, text.data(), (int) text.size());
        DWORD written = 0;

        for (int start = 0; start < length; start += (int) written)
            if (! WriteConsoleW (handle, text.data() + start, (DWORD) (length - start), &written, nullptr) || written == 0)
                break;

        return;
    }

    std::fwrite (utf8Lines, 1, std::strlen (utf8Lines), stream);
    std::fflush (stream);
}
