#include "CatalogueLoader.h"
#include "BenchmarkProbes.h"
#include "DetachedWork.h"
#include "PictureReduction.h"
#include "ThreadPriority.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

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

        /** What the thread is handed: its own copies of the address and of the functions. */
        struct Job
        {
            juce::URL endpoint;
            std::function<bool()> isWanted;
            std::function<void (CatalogueRecords&)> deliver;
            std::function<void()> failed;
            LargestDrawnSizes sizes;
        };

        /** A fetched picture decoded within the budget; its reason told when it will not be shown. */
        juce::Image decodeAndTell (const juce::URL& address, const CatalogueReading::PictureBody& body,
                                   PictureDecoder::Budget& budget)
        {
            auto decoded = CatalogueReading::decodeRequested (body, budget);

            if (! decoded.image.isValid())
                CatalogueReading::tellWhy ("picture", address, decoded.failure);

            return decoded.image;
        }

        /** Decodes a run's pictures one after another, in the order they are handed over, on one
            thread beside the one that requests them, so that picture i is decoded while request
            i + 1 is on its way. One decoding thread, so the pictures' decoding is charged in
            catalogue order exactly as one thread doing both would charge it, and the reasons on
            standard error come in catalogue order (a body is charged as it arrives, while the
            picture before it may be decoding: only a catalogue at the very edge of the budget's
            memory can see a picture refused a moment earlier or later). One body at most waits, fetched and not yet decoded: handing
            over another waits until the decoder has taken it. The thread ends with the lane, which
            the run destroys before it returns, so the worker that DetachedWork counts covers it. */
        class DecodingLane
        {
        public:
            explicit DecodingLane (PictureDecoder::Budget& budgetToCharge) noexcept
                : budget (budgetToCharge)
            {
            }

            ~DecodingLane() { stop(); }

            /** Decodes the picture into target after those handed over before, kept at most at
                largestDrawn (PictureReduction). The address and the target must outlive the lane. */
            void hand (const juce::URL& address, CatalogueReading::PictureBody body, juce::Image& target,
                       juce::Point<int> largestDrawn)
            {
                Handed picture { &address, std::move (body), &target, largestDrawn };

                if (! hasTriedThread)
                    startThread();

                // Without a thread of its own the lane decodes here, as the requests go.
                if (! thread.joinable())
                {
                    decode (picture);
                    return;
                }

                {
                    std::unique_lock<std::mutex> hold (lock);
                    changed.wait (hold, [this] { return ! waiting.has_value(); });
                    waiting.emplace (std::move (picture));
                }

                changed.notify_all();
            }

            /** Returns once every picture handed over is decoded; passes on what a decoding threw. */
            void finish()
            {
                stop();

                if (failure != nullptr)
                    std::rethrow_exception (std::exchange (failure, nullptr));
            }

        private:
            struct Handed
            {
                const juce::URL* address;
                CatalogueReading::PictureBody body;
                juce::Image* target;
                juce::Point<int> largestDrawn;
            };

            void startThread() noexcept
            {
                hasTriedThread = true;

                try
                {
                    thread = std::thread ([this] { decodeAll(); });
                }
                catch (const std::system_error&)
                {
                }
            }

            void decodeAll()
            {
                // Decoding is the heavy work of a start: it must not hold back the window's first frame.
                ThreadPriority::lowerForCallingThread();

                for (;;)
                {
                    std::optional<Handed> next;

                    {
                        std::unique_lock<std::mutex> hold (lock);
                        changed.wait (hold, [this] { return waiting.has_value() || isClosing; });

                        if (! waiting.has_value())
                            return;

                        next.swap (waiting);
                    }

                    changed.notify_all();

                    try
                    {
                        decode (*next);
                    }
                    catch (...)
                    {
                        if (failure == nullptr)
                            failure = std::current_exception();
                    }
                }
            }

            void decode (Handed& picture)
            {
                auto image = decodeAndTell (*picture.address, picture.body, budget);
                picture.body = {}; // the body goes as soon as its pixels are there

                // Reduced before the next picture is decoded: the run holds one picture at the size
                // it was made at most.
                *picture.target = PictureReduction::keep (std::move (image), picture.largestDrawn, budget);
            }

            /** Lets the thread decode what is left, then joins it. */
            void stop() noexcept
            {
                if (! thread.joinable())
                    return;

                {
                    const std::lock_guard<std::mutex> hold (lock);
                    isClosing = true;
                }

                changed.notify_all();
                thread.join();
            }

            PictureDecoder::Budget& budget;
            std::mutex lock;
            std::condition_variable changed;
            std::optional<Handed> waiting; // guarded by lock
            bool isClosing = false;        // guarded by lock
            bool hasTriedThread = false;
            std::exception_ptr failure; // the decoding thread's until it is joined
            std::thread thread;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DecodingLane)
        };

        void run (Job& job)
        {
            if (! isStillWanted (job.isWanted))
                return;

            auto records = std::shared_ptr<CatalogueRecords> (load (job.endpoint, job.sizes));

            if (records == nullptr)
            {
                if (job.failed != nullptr)
                    job.failed();

                return;
            }

            // Refused once the application has begun to quit: the closure is then destroyed right
            // here, and with the worker's own share the records go on this thread.
            juce::MessageManager::callAsync ([records, deliver = std::move (job.deliver)] { deliver (*records); });
        }
    }

    juce::Image loadPicture (const juce::URL& address)
    {
        HttpFetch::Session session;
        PictureDecoder::Budget budget;
        return decodeAndTell (address, CatalogueReading::requestPicture (address, session, HttpFetch::Clock::time_point::max(), budget), budget);
    }

    std::unique_ptr<CatalogueRecords> load (const juce::URL& endpoint, const LargestDrawnSizes& sizes)
    {
        // Every request of this run shares one session, which ends with the run.
        HttpFetch::Session session;
        auto body = CatalogueReading::fetchCatalogue (endpoint, session);
        auto failure = body.failure;

        if (failure.isEmpty())
        {
            QUILLMOOR_BENCHMARK_PROBE ("catalogue-received");
            const auto picturesDeadline = CatalogueReading::getPicturesDeadline();
            auto read = CatalogueReading::readCatalogue (body);

            // Neither the body nor the document is needed once the records are read.
            body.bytes.reset();
            read.root = juce::var();
            read.text = {};
            failure = read.failure;

            if (failure.isEmpty())
            {
                auto records = std::make_unique<CatalogueRecords> (std::move (read.records));

                // One request after another; a failed picture leaves its record without one.
                // Together the pictures stay within one budget and one deadline: once the budget
                // is spent or the deadline has passed, the rest fail. The deadline bounds the
                // requests: a body that arrived in time is decoded. The bodies count against the
                // budget's memory from their arrival until they are decoded, so that beside the
                // budget the run holds only the body on its way.
                PictureDecoder::Budget pictureBudget;
                DecodingLane lane (pictureBudget);

                const auto fetch = [&] (const juce::URL& address, juce::Image& image, juce::Point<int> largestDrawn) {
                    lane.hand (address, CatalogueReading::requestPicture (address, session, picturesDeadline, pictureBudget), image, largestDrawn);
                };

                for (auto* banner : records->mainBanners)
                    fetch (banner->imageUrl, banner->image, sizes.mainBanner);

                for (auto* footer : records->footers)
                    fetch (footer->imageUrl, footer->image, sizes.footer);

                for (auto* plugin : records->plugins)
                    fetch (plugin->imageUrl, plugin->image, sizes.pluginPicture);

                lane.finish();
                QUILLMOOR_BENCHMARK_PROBE ("pictures-fetched");
                return records;
            }
        }

        CatalogueReading::tellWhy (catalogueWhat, endpoint, failure);
        return {};
    }

    void loadInBackground (const juce::URL& endpoint,
                           std::function<bool()> isWanted,
                           std::function<void (CatalogueRecords&)> deliver,
                           std::function<void()> failed,
                           const LargestDrawnSizes& sizes)
    {
        // Where the HTTP library can set itself up on any thread, the worker's first request does
        // it and the caller does not wait for it (about a millisecond); elsewhere it happens here,
        // on the message thread, before any worker exists.
        if (! HttpFetch::canInitialiseOnAnyThread())
            HttpFetch::initialiseOnce();

        auto job = std::make_unique<Job> (Job { endpoint, std::move (isWanted), std::move (deliver), std::move (failed), sizes });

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
