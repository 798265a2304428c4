#pragma once

#include "CatalogueReading.h"
#include "LargestDrawnSizes.h"

#include <functional>
#include <memory>

/** One run of the catalogue, as the storefront makes it at start: the catalogue's request, its
    reading, then every picture it names, requested one after another (main banners, footers,
    plug-ins, each in document order) and each decoded on a second thread while the next is on its
    way, all within one session (kept-alive connections, resolved names, TLS
    sessions), one budget of decoded memory and one deadline for the pictures
    (CatalogueReading::picturesTimeLimit from the catalogue's arrival). Every failure is a value, and is told on standard
    error in one line: a catalogue that cannot be fetched or read gives no records; a picture that
    cannot be fetched or decoded leaves its record without a picture.

    Each picture is kept at most at the size its kind is drawn on the screens given
    (PictureReduction), reduced right after its decoding; without sizes, as it is decoded.
*/
namespace CatalogueLoader
{
    /** The whole run on the calling thread; blocks until every picture has been fetched or has
        failed. The records, or nullptr when the catalogue could not be fetched or read. */
    std::unique_ptr<CatalogueRecords> load (const juce::URL& endpoint, const LargestDrawnSizes& sizes = {});

    /** Starts load() on a detached thread of its own (counted by DetachedWork) and returns at once.

        isWanted is asked once, on that thread, while the message thread is held: when it says no,
        or the application is quitting, nothing is requested. deliver is called on the message
        thread with the records, once, after the last picture; if the application has begun to quit
        by then it is never called, and the records are deleted on the worker. failed, when given,
        is called on the worker instead when the catalogue could not be fetched or read. The
        functions are destroyed on the worker or the message thread, whichever lets go last.
        sizes: as for load().
    */
    void loadInBackground (const juce::URL& endpoint,
                           std::function<bool()> isWanted,
                           std::function<void (CatalogueRecords&)> deliver,
                           std::function<void()> failed = {},
                           const LargestDrawnSizes& sizes = {});

    /** One picture alone, exactly as the run fetches each of its own (the share-link rewrite, the
        request, the decoder), in a session and budget of its own and without the run's deadline.
        An invalid image on any failure, and a line on standard error saying why. Blocks until done. */
    juce::Image loadPicture (const juce::URL& address);
}
