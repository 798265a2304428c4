// libFuzzer target, differential: the catalogue's scan of a text against what the framework's JSON
// reader builds from it. For any text the reader accepts, every count of the scan must be at least
// the reader's; a scan that missed a deep nest would instead let the reader overflow the stack,
// which the fuzzer reports as a crash.
#include "Catalogue.h"
#include "JsonTreeMeasure.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // As the catalogue reader prepares a downloaded body for the framework's reader.
    auto text = makeReadableJson (juce::MemoryBlock (data, size).toString());
    auto scanned = measureJsonText (text);

    // What the program would refuse unread; the reader is not run on it.
    if (! isWithinCatalogueBounds (scanned))
        return 0;

    juce::var tree;

    if (! juce::JSON::parse (text, tree).wasOk())
        return 0;

    auto built = measureJsonTree (tree);

    if (scanned.deepestNesting < built.deepestNesting || scanned.containers < built.containers
        || scanned.mostMembers < built.mostMembers || scanned.distinctNames < built.distinctNames)
        __builtin_trap();

    return 0;
}
