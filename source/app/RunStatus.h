#pragma once

/** What a local run of the program (its demo and test builds) tells the scripts that drive it:
    when the environment variable QUILLMOOR_STATUS_FILE names a file, one line is appended to it,
    "shown" once the catalogue has been handed to the view and painted, or "failed" when the
    catalogue could not be fetched or read (the reason goes to standard error as always).

    Defined beside the catalogue endpoint, which each executable compiles on its own: the installer
    itself reports nothing and reads no environment.
*/
namespace RunStatus
{
    void catalogueShown();
    void catalogueFailed();
}
