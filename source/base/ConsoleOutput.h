#pragma once

/** What the console programs write: UTF-8 text with '\n' line ends, byte for byte as on every
    system. One file per platform (native/ConsoleOutput_*.cpp), chosen by the build. */
namespace ConsoleOutput
{
    /** Makes standard output and standard error pass the program's bytes on as written, and a
        console show them as UTF-8, until the program ends. Called first thing in main(). */
    void useUtf8();
}
