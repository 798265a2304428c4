#include "CatalogueLoader.h"
#include "BenchmarkProbes.h"
#include "DetachedWork.h"
#include "RunStatus.h"

#include <juce_events/juce_events.h>

#include <thread>

namespace CatalogueLoader
{
    namespace
    {
        const char* const catalogueWhat = "catalogue";

        /** Asks isWanted while the message thread is held, so that whatever it looks at (a view
            deleted on the message thread) cannot change meanwhile. If the lock is refused the
            application is quitting, and that counts as not wanted. */
        bool isStillWanted (const std::function<bool()>& isWanted)
        {
            juce::MessageManager::Lock messageThread;
            const juce::MessageManager::Lock::ScopedTryLockType lock (messageThread);
            return lock.isLocked() && isWanted();
        }

        /** What the thread is handed: its own copies of the address and of both functions. */
        struct Job
        {
            juce::URL endpoint;
            std::function<bool()> isWanted;
            std::function<void (CatalogueRecords&)> deliver;
        };

        void run (Job& job)
        {
            if (! isStillWanted (job.isWanted))
                return;

            auto records = std::shared_ptr<CatalogueRecords> (load (job.endpoint));

            if (records == nullptr)
                return;

            // Refused once the application has begun to quit: the closure is then destroyed right
            // here, and with the worker's own share the records go on this thread.
            juce::MessageManager::callAsync ([records, deliver = std::move (job.deliver)] { deliver (*records); });
        }
    }

    juce::Image loadPicture (const juce::URL& address, HttpFetch::Session& session, PictureDecoder::Budget& budget,
                             HttpFetch::Clock::time_point deadline)
    {
        auto picture = CatalogueReading::fetchPicture (address, session, budget, deadline);

        if (! picture.image.isValid())
            CatalogueReading::tellWhy ("picture", address, picture.failure);

        return picture.image;
    }

    std::unique_ptr<CatalogueRecords> load (const juce::URL& endpoint)
    {
        // Every request of this run shares one session, which ends with the run.
        HttpFetch::Session session;
        juce::MemoryBlock body;
        juce::String failure;

        auto answer = CatalogueReading::fetchCatalogue (endpoint, session, body, failure);

        if (answer.succeeded())
        {
            QUILLMOOR_BENCHMARK_PROBE ("catalogue-received");
            const auto picturesDeadline = CatalogueReading::getPicturesDeadline();
            auto records = std::make_unique<CatalogueRecords>();

            if (CatalogueReading::readCatalogue (body, *records, failure))
            {
                body.reset();

                // One picture after another; a failed one leaves its record without a picture.
                // Together the pictures stay within one budget and one deadline: once the budget
                // is spent or the deadline has passed, the rest fail.
                PictureDecoder::Budget pictureBudget;

                for (auto* banner : records->mainBanners)
                    banner->image = loadPicture (banner->imageUrl, session, pictureBudget, picturesDeadline);

                for (auto* footer : records->footers)
                    footer->image = loadPicture (footer->imageUrl, session, pictureBudget, picturesDeadline);

                for (auto* plugin : records->plugins)
                    plugin->image = loadPicture (plugin->imageUrl, session, pictureBudget, picturesDeadline);

                QUILLMOOR_BENCHMARK_PROBE ("pictures-fetched");
                return records;
            }

            failure = CatalogueReading::noteStatus (failure, answer.status);
        }

        CatalogueReading::tellWhy (catalogueWhat, endpoint, failure);
        RunStatus::catalogueFailed();
        return {};
    }

    void loadInBackground (const juce::URL& endpoint,
                           std::function<bool()> isWanted,
                           std::function<void (CatalogueRecords&)> deliver)
    {
        // Where the HTTP library can set itself up on any thread, the worker's first request does
        // it and the caller does not wait for it (about a millisecond); elsewhere it happens here,
        // on the message thread, before any worker exists.
        if (! HttpFetch::canInitialiseOnAnyThread())
            HttpFetch::initialiseOnce();

        auto job = std::make_unique<Job> (Job { endpoint, std::move (isWanted), std::move (deliver) });

        // The thread object holds only a plain pointer: everything the worker owns is destroyed
        // inside its body, before it counts itself out, so nothing of it is left to run while the
        // process ends (see DetachedWork).
        DetachedWork::begin();

        try
        {
            std::thread ([rawJob = job.get()] {
                {
                    std::unique_ptr<Job> ownedJob (rawJob);
                    run (*ownedJob);
                }

                DetachedWork::end();
            }).detach();
        }
        catch (...)
        {
            DetachedWork::end();
            throw;
        }

        job.release();
    }
}
