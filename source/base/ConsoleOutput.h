#pragma once

#include <cstdio>

/** What the console programs write: UTF-8 text with '\n' line ends, byte for byte as on every
    system. One file per platform (native/ConsoleOutput_*.cpp), chosen by the build. */
namespace ConsoleOutput
{
    /** Makes standard output and standard error pass the program's bytes on as written, and a
        console show them as UTF-8, until the program ends. Called first thing in main(). */
    void useUtf8();

    /** Writes whole lines of UTF-8 to the stream in one piece, and flushes it: a console shows
        every character whole, and lines written by two threads never interleave. */
    void write (std::FILE* stream, const char* utf8Lines);
}
