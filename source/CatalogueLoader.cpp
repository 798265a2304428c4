#include "CatalogueLoader.h"
#include "BenchmarkProbes.h"
#include "DetachedWork.h"
#include "RunStatus.h"

#include <juce_events/juce_events.h>

#include <future>
#include <system_error>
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

        /** Decodes a run's pictures one after another, in the order they are handed over, on a
            thread beside the one that requests them, so that picture i is decoded while request
            i + 1 is on its way. Handing a picture over first waits until the one before is decoded,
            so there is one decoding thread at a time, the budget is charged in catalogue order
            exactly as one thread doing both would charge it, the reasons on standard error come in
            catalogue order, and one body at most waits, fetched and not yet decoded, while the next
            is requested. Destroying the lane waits for the last picture. */
        class DecodingLane
        {
        public:
            explicit DecodingLane (PictureDecoder::Budget& budgetToCharge) noexcept
                : budget (budgetToCharge)
            {
            }

            ~DecodingLane() { waitForDecoding(); }

            /** Waits for the picture handed over before, then decodes this one into target, on the
                lane's thread (or here, when no thread can be started). The address and the target
                must outlive the lane. */
            void hand (const juce::URL& address, CatalogueReading::PictureBody body, juce::Image& target)
            {
                finish();
                const auto arrived = body.failure.isEmpty();
                picture = std::make_unique<Handed> (Handed { address, std::move (body), target });

                // A failed request has nothing to decode: its reason is told right here.
                if (! arrived)
                {
                    decode();
                    return;
                }

                try
                {
                    decoding = std::async (std::launch::async, [this] { decode(); });
                }
                catch (const std::system_error&)
                {
                    decode();
                }
            }

            /** Returns once the picture handed over last is decoded; passes on what its decoding
                threw. */
            void finish()
            {
                if (decoding.valid())
                    decoding.get();

                picture.reset();
            }

        private:
            struct Handed
            {
                const juce::URL& address;
                CatalogueReading::PictureBody body;
                juce::Image& target;
            };

            void decode()
            {
                auto decoded = CatalogueReading::decodeRequested (picture->body, budget);
                picture->body = {}; // the body goes as soon as its pixels are there

                if (! decoded.image.isValid())
                    CatalogueReading::tellWhy ("picture", picture->address, decoded.failure);

                picture->target = decoded.image;
            }

            /** Only where the run is left by an exception: the thread must not outlive the lane. */
            void waitForDecoding() noexcept
            {
                if (decoding.valid())
                    decoding.wait();
            }

            PictureDecoder::Budget& budget;
            std::unique_ptr<Handed> picture;
            std::future<void> decoding;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DecodingLane)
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

                // One request after another; a failed picture leaves its record without one.
                // Together the pictures stay within one budget and one deadline: once the budget
                // is spent or the deadline has passed, the rest fail. The deadline bounds the
                // requests: a body that arrived in time is decoded.
                PictureDecoder::Budget pictureBudget;
                DecodingLane lane (pictureBudget);

                const auto fetch = [&] (const juce::URL& address, juce::Image& image) {
                    lane.hand (address, CatalogueReading::requestPicture (address, session, picturesDeadline), image);
                };

                for (auto* banner : records->mainBanners)
                    fetch (banner->imageUrl, banner->image);

                for (auto* footer : records->footers)
                    fetch (footer->imageUrl, footer->image);

                for (auto* plugin : records->plugins)
                    fetch (plugin->imageUrl, plugin->image);

                lane.finish();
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
