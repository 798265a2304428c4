// Linked into the HTTPS benchmark build only: makes its downloads trust the benchmark server's own
// certificate, named by QUILLMOOR_BENCH_CERTIFICATE, as well as the system's. The program as
// shipped has no such file and trusts the system's certificates alone.
#include "HttpFetch.h"

#include <cstdlib>

namespace
{
    struct TrustBenchCertificate
    {
        TrustBenchCertificate()
        {
            if (auto* path = std::getenv ("QUILLMOOR_BENCH_CERTIFICATE"))
                HttpFetch::TestSettings::setExtraTrustedCertificates (path);
        }
    };

    const TrustBenchCertificate trustBenchCertificate;
}
