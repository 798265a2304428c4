#include "TlsPeerCheck.h"
#include "DetachedWork.h"
#include "HttpFetchSettings.h"

#define CERT_CHAIN_PARA_HAS_EXTRA_FIELDS
#define SECURITY_WIN32

// libcurl's header first: it includes winsock2.h, which must come before windows.h.
#include <curl/curl.h>

#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>
#include <security.h>
#include <schannel.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// libcurl hands the server's certificate to Schannel to check (SCH_CRED_AUTO_CRED_VALIDATION). Windows'
// Schannel checks it; Wine's does not check it at all. So the program checks it itself, through the
// system's own certificate store and chain engine (crypt32), where Windows and Wine both do the work:
// the chain to a trusted root, each certificate's time, revocation as far as it can be learnt, and
// the host name by the SSL policy. On Windows the certificate is thus checked twice, which costs a
// chain that the system has just built (it keeps it cached).
namespace TlsPeerCheck
{
    namespace
    {
        using HttpFetch::TlsProblem;

        /** The longest the chain engine may spend fetching revocation lists and missing issuers
            for one certificate, all fetches together: a revocation server that does not answer
            costs this once per certificate and session, then the certificate counts as not
            revoked. */
        constexpr std::chrono::milliseconds revocationTimeLimit { 5000 };

        struct CertificateDeleter
        {
            void operator() (PCCERT_CONTEXT certificate) const noexcept { CertFreeCertificateContext (certificate); }
        };

        struct ChainDeleter
        {
            void operator() (PCCERT_CHAIN_CONTEXT chain) const noexcept { CertFreeCertificateChain (chain); }
        };

        struct StoreDeleter
        {
            void operator() (HCERTSTORE store) const noexcept { CertCloseStore (store, 0); }
        };

        using Certificate = std::unique_ptr<const CERT_CONTEXT, CertificateDeleter>;
        using Chain = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainDeleter>;
        using Store = std::unique_ptr<void, StoreDeleter>;

        /** A system error code in the system's words, its number first: "0x800b0109 A certificate
            chain processed, but terminated in a root certificate which is not trusted...". */
        juce::String describeError (DWORD code)
        {
            wchar_t* text = nullptr;
            FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                            reinterpret_cast<LPWSTR> (&text), 0, nullptr);
            auto words = text != nullptr ? juce::String (text).trim() : juce::String();
            LocalFree (text);

            return "0x" + juce::String::toHexString ((int) code).paddedLeft ('0', 8) + (words.isNotEmpty() ? " " + words : juce::String());
        }

        /** The certificates of a PEM file, in a store of their own; none when there is no file. */
        Store loadCertificates (const std::string& pemFilePath)
        {
            if (pemFilePath.empty())
                return {};

            Store store (CertOpenStore (CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
            auto text = juce::File (juce::String::fromUTF8 (pemFilePath.c_str())).loadFileAsString();
            static constexpr const char* begin = "-----BEGIN CERTIFICATE-----";
            static constexpr const char* end = "-----END CERTIFICATE-----";

            for (int start = text.indexOf (begin); store != nullptr && start >= 0; start = text.indexOf (start + 1, begin))
            {
                auto stop = text.indexOf (start, end);

                if (stop < 0)
                    break;

                auto block = text.substring (start, stop + (int) std::strlen (end)).toStdString();
                DWORD size = 0;

                if (! CryptStringToBinaryA (block.c_str(), (DWORD) block.size(), CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
                    continue;

                std::string der (size, '\0');

                if (CryptStringToBinaryA (block.c_str(), (DWORD) block.size(), CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*> (der.data()),
                                          &size, nullptr, nullptr))
                    CertAddEncodedCertificateToStore (store.get(), X509_ASN_ENCODING, reinterpret_cast<const BYTE*> (der.data()), size,
                                                      CERT_STORE_ADD_ALWAYS, nullptr);
            }

            return store;
        }

        bool holds (HCERTSTORE store, PCCERT_CONTEXT certificate)
        {
            auto* found = CertFindCertificateInStore (store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, certificate, nullptr);
            CertFreeCertificateContext (found);
            return found != nullptr;
        }

        /** True when the host is an IP address that the certificate names as one of its subject
            alternative names. Wine's SSL policy compares DNS names alone. */
        bool namesAddress (PCCERT_CONTEXT certificate, const juce::String& host)
        {
            auto text = std::wstring (host.toWideCharPointer());
            unsigned char address[16] = {};
            DWORD byteCount = 4;

            if (InetPtonW (AF_INET, text.c_str(), address) != 1)
            {
                if (InetPtonW (AF_INET6, text.c_str(), address) != 1)
                    return false;

                byteCount = 16;
            }

            auto* info = certificate->pCertInfo;
            auto* extension = CertFindExtension (szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
            CERT_ALT_NAME_INFO* names = nullptr;
            DWORD size = 0;

            if (extension == nullptr
                || ! CryptDecodeObjectEx (X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData, extension->Value.cbData,
                                          CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size))
                return false;

            bool found = false;

            for (DWORD i = 0; i < names->cAltEntry && ! found; ++i)
            {
                const auto& entry = names->rgAltEntry[i];
                found = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && entry.IPAddress.cbData == byteCount
                        && std::memcmp (entry.IPAddress.pbData, address, byteCount) == 0;
            }

            LocalFree (names);
            return found;
        }

        /** The signature algorithms no longer trusted: SHA-1 and MD5 (and MD2, MD4). */
        bool isWeakSignature (const char* algorithm)
        {
            static constexpr const char* weak[] = { szOID_RSA_SHA1RSA, szOID_RSA_MD5RSA, szOID_RSA_MD4RSA, szOID_RSA_MD2RSA,
                                                    szOID_ECDSA_SHA1, szOID_OIWSEC_sha1RSASign, szOID_OIWSEC_md5RSA,
                                                    szOID_X957_SHA1DSA, szOID_OIWSEC_dsaSHA1 };

            for (auto* name : weak)
                if (algorithm != nullptr && std::strcmp (algorithm, name) == 0)
                    return true;

            return false;
        }

        /** The chain's certificates below its root: RSA keys under 2048 bits, elliptic curves under
            224 bits, or a SHA-1 or MD5 signature, which the Linux build's TLS library refuses too. */
        Verdict checkStrength (const CERT_SIMPLE_CHAIN& chain)
        {
            const auto belowRoot = chain.cElement > 1 ? chain.cElement - 1 : chain.cElement;

            for (DWORD i = 0; i < belowRoot; ++i)
            {
                auto* info = chain.rgpElement[i]->pCertContext->pCertInfo;
                auto& key = info->SubjectPublicKeyInfo;
                auto bits = CertGetPublicKeyLength (X509_ASN_ENCODING, &key);
                auto* algorithm = key.Algorithm.pszObjId;
                auto isRsa = algorithm != nullptr && std::strcmp (algorithm, szOID_RSA_RSA) == 0;
                auto isEc = algorithm != nullptr && std::strcmp (algorithm, szOID_ECC_PUBLIC_KEY) == 0;

                // Wine gives no length for an elliptic curve's key: it is read from the point,
                // uncompressed (0x04, x, y) or compressed (x alone).
                if (isEc && bits == 0 && key.PublicKey.cbData > 1)
                    bits = (key.PublicKey.pbData[0] == 4 ? (key.PublicKey.cbData - 1) / 2 : key.PublicKey.cbData - 1) * 8;

                if ((isRsa && bits < 2048) || (isEc && bits < 224))
                    return { TlsProblem::weakKey, "a key of " + juce::String ((int) bits) + " bits" };

                if (isWeakSignature (info->SignatureAlgorithm.pszObjId))
                    return { TlsProblem::weakSignature, "signed with " + juce::String (info->SignatureAlgorithm.pszObjId) };
            }

            return {};
        }

        /** The chain of a server's certificate for TLS servers' use, built by the system's chain
            engine with these flags (CERT_CHAIN_*); none when it could not be built. */
        Chain getChain (PCCERT_CONTEXT certificate, HCERTSTORE additional, DWORD flags)
        {
            char serverAuthentication[] = szOID_PKIX_KP_SERVER_AUTH, serverGated[] = szOID_SERVER_GATED_CRYPTO,
                 netscapeGated[] = szOID_SGC_NETSCAPE;
            LPSTR usages[] = { serverAuthentication, serverGated, netscapeGated };

            CERT_CHAIN_PARA parameters {};
            parameters.cbSize = sizeof (parameters);
            parameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
            parameters.RequestedUsage.Usage.cUsageIdentifier = (DWORD) std::size (usages);
            parameters.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
            parameters.dwUrlRetrievalTimeout = (DWORD) revocationTimeLimit.count();

            PCCERT_CHAIN_CONTEXT built = nullptr;

            if (! CertGetCertificateChain (nullptr, certificate, nullptr, additional, &parameters, flags, nullptr, &built))
                return {};

            return Chain (built);
        }

        /** The chain with its certificates' revocation checked (the root's aside), on a thread of its
            own so that the wait is bounded: Wine's chain engine ignores the time-outs it is given,
            and a revocation server that accepts the connection and never answers would hold the
            request for good. When the time passes, the chain is built from what is at hand, without
            fetching anything, and its revocation counts as unknown. */
        Chain buildChain (PCCERT_CONTEXT certificate, HCERTSTORE additional)
        {
            struct Exchange
            {
                std::mutex lock;
                std::condition_variable done;
                bool finished = false, abandoned = false;
                Chain chain;
            };

            auto exchange = std::make_shared<Exchange>();

            // Counted as a detached worker: the end of the run does not wait for a chain still
            // being built.
            DetachedWork::begin();

            try
            {
                std::thread ([exchange, ownCertificate = Certificate (CertDuplicateCertificateContext (certificate)),
                              ownStore = Store (additional != nullptr ? CertDuplicateStore (additional) : nullptr)] {
                    auto chain = getChain (ownCertificate.get(), ownStore.get(),
                                           CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT | CERT_CHAIN_REVOCATION_ACCUMULATIVE_TIMEOUT);
                    const std::lock_guard<std::mutex> guard (exchange->lock);

                    if (! exchange->abandoned)
                        exchange->chain = std::move (chain);

                    exchange->finished = true;
                    exchange->done.notify_all();
                    DetachedWork::end();
                }).detach();

                std::unique_lock<std::mutex> guard (exchange->lock);

                if (exchange->done.wait_for (guard, revocationTimeLimit, [&] { return exchange->finished; }))
                    return std::move (exchange->chain);

                exchange->abandoned = true;
            }
            catch (...)
            {
                DetachedWork::end();
            }

            return getChain (certificate, additional, CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL);
        }

        Verdict judge (PCCERT_CONTEXT certificate, const juce::String& hostName, HCERTSTORE extraTrust)
        {
            // The chain may use what the server sent (its intermediates) and the extra certificates.
            Store additional (CertOpenStore (CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr));

            if (additional != nullptr && certificate->hCertStore != nullptr)
                CertAddStoreToCollection (additional.get(), certificate->hCertStore, 0, 0);

            if (additional != nullptr && extraTrust != nullptr)
                CertAddStoreToCollection (additional.get(), extraTrust, 0, 0);

            const auto chain = buildChain (certificate, additional.get());

            if (chain == nullptr || chain->cChain == 0 || chain->rgpChain[0]->cElement == 0)
                return { TlsProblem::other, "the certificate's chain could not be built: " + describeError (GetLastError()) };

            const auto& simple = *chain->rgpChain[0];
            const auto& last = *simple.rgpElement[simple.cElement - 1];

            // Revocation is best effort, as browsers have it: a certificate is refused when its
            // authority says it is revoked, not when nobody could be asked.
            auto errors = chain->TrustStatus.dwErrorStatus & ~(DWORD) (CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
            const bool trustedByTests = (errors & CERT_TRUST_IS_UNTRUSTED_ROOT) != 0 && extraTrust != nullptr
                                        && holds (extraTrust, last.pCertContext);

            if (trustedByTests)
                errors &= ~(DWORD) CERT_TRUST_IS_UNTRUSTED_ROOT;

            // Worded as the Linux build's TLS library words them: a chain ending in a self-signed
            // certificate nobody trusts is "self-signed" (the server's own, or a root it sent
            // along), one that stops short of a root has an unknown issuer.
            if ((errors & CERT_TRUST_IS_PARTIAL_CHAIN) != 0)
                return { TlsProblem::untrustedIssuer, describeError ((DWORD) CERT_E_CHAINING) };

            if ((errors & CERT_TRUST_IS_UNTRUSTED_ROOT) != 0)
                return { (last.TrustStatus.dwInfoStatus & CERT_TRUST_IS_SELF_SIGNED) != 0 ? TlsProblem::selfSigned : TlsProblem::untrustedIssuer,
                         describeError ((DWORD) CERT_E_UNTRUSTEDROOT) };

            if ((errors & CERT_TRUST_IS_REVOKED) != 0)
                return { TlsProblem::revoked, describeError ((DWORD) CRYPT_E_REVOKED) };

            if ((errors & CERT_TRUST_IS_NOT_TIME_VALID) != 0)
            {
                for (DWORD i = 0; i < simple.cElement; ++i)
                    if (CertVerifyTimeValidity (nullptr, simple.rgpElement[i]->pCertContext->pCertInfo) < 0)
                        return { TlsProblem::notYetValid, describeError ((DWORD) CERT_E_EXPIRED) };

                return { TlsProblem::expired, describeError ((DWORD) CERT_E_EXPIRED) };
            }

            // A SHA-1 signature may also fail to verify at all (Wine's engine does not take it).
            if (auto verdict = checkStrength (simple); verdict.problem != TlsProblem::none)
                return verdict;

            if (errors != 0)
                return { TlsProblem::other, "the certificate's chain is not valid (trust status 0x" + juce::String::toHexString ((int) errors) + ")" };

            auto host = std::wstring (hostName.toWideCharPointer());
            SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl {};
            ssl.cbSize = sizeof (ssl);
            ssl.dwAuthType = AUTHTYPE_SERVER;
            ssl.fdwChecks = 0x80 /* SECURITY_FLAG_IGNORE_REVOCATION */ | (trustedByTests ? 0x100 /* SECURITY_FLAG_IGNORE_UNKNOWN_CA */ : 0);
            ssl.pwszServerName = host.data();

            CERT_CHAIN_POLICY_PARA policy {};
            policy.cbSize = sizeof (policy);
            policy.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
            policy.pvExtraPolicyPara = &ssl;

            CERT_CHAIN_POLICY_STATUS status {};
            status.cbSize = sizeof (status);

            if (! CertVerifyCertificateChainPolicy (CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status))
                return { TlsProblem::other, "the certificate could not be checked: " + describeError (GetLastError()) };

            switch ((HRESULT) status.dwError)
            {
                // Revocation that could not be learnt (Wine's policy reports it so, whatever it is told
                // to ignore); a revoked certificate was refused above from the chain's own status.
                case S_OK:
                case CRYPT_E_NO_REVOCATION_CHECK:
                case CRYPT_E_REVOCATION_OFFLINE:
                case CERT_E_REVOCATION_FAILURE:
                    break;

                case CERT_E_CN_NO_MATCH:
                    if (namesAddress (certificate, hostName))
                        break;

                    return { TlsProblem::otherHost, describeError (status.dwError) };

                case CERT_E_EXPIRED:
                    return { TlsProblem::expired, describeError (status.dwError) };

                case CERT_E_UNTRUSTEDROOT:
                case CERT_E_CHAINING:
                    return { TlsProblem::untrustedIssuer, describeError (status.dwError) };

                case CRYPT_E_REVOKED:
                    return { TlsProblem::revoked, describeError (status.dwError) };

                default:
                    return { TlsProblem::other, describeError (status.dwError) };
            }

            // A host named only in the subject's common name, which the SSL policy still accepts.
            auto* leaf = certificate->pCertInfo;

            if (CertFindExtension (szOID_SUBJECT_ALT_NAME2, leaf->cExtension, leaf->rgExtension) == nullptr)
                return { TlsProblem::onlyCommonName, {} };

            return {};
        }
    }

    struct Checker::Remembered
    {
        Store extraTrust = loadCertificates (HttpFetch::Settings::getExtraTrustedCertificates());
        std::map<std::string, Verdict> verdicts; // by host name and certificate
    };

    Checker::Checker() : remembered (std::make_unique<Remembered>()) {}
    Checker::~Checker() = default;

    bool Checker::isMade()
    {
        return true;
    }

    Verdict Checker::check (void* curlHandle, const juce::String& hostName)
    {
        curl_tlssessioninfo* session = nullptr;

        if (curl_easy_getinfo (curlHandle, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || session == nullptr
            || session->backend != CURLSSLBACKEND_SCHANNEL || session->internals == nullptr)
            return { TlsProblem::other, "the server's certificate could not be read" };

        PCCERT_CONTEXT received = nullptr;
        auto status = QueryContextAttributesW (static_cast<CtxtHandle*> (session->internals), SECPKG_ATTR_REMOTE_CERT_CONTEXT, &received);

        if (status != SEC_E_OK || received == nullptr)
            return { TlsProblem::other, "the server's certificate could not be read: " + describeError ((DWORD) status) };

        const Certificate certificate (received);
        auto key = hostName.toStdString() + '\n' + std::string (reinterpret_cast<const char*> (certificate->pbCertEncoded), certificate->cbCertEncoded);

        if (auto known = remembered->verdicts.find (key); known != remembered->verdicts.end())
            return known->second;

        auto verdict = judge (certificate.get(), hostName, remembered->extraTrust.get());
        remembered->verdicts[key] = verdict;
        return verdict;
    }
}
