// `cmake --install <build folder> --prefix <folder>` for the unit tests under Wine, which cannot wait
// for the Linux cmake (Wine gives a Windows program no handle to a Linux process): puts the two
// programs where the install rules put them, bin/ under the prefix, and says so with its exit code.

#include <cstdio>
#include <filesystem>
#include <string>

int main (int argc, char* argv[])
{
    namespace fs = std::filesystem;

    if (argc != 5 || std::string (argv[1]) != "--install" || std::string (argv[3]) != "--prefix")
    {
        std::fputs ("usage: install-stand-in --install <build folder> --prefix <folder>\n", stderr);
        return 2;
    }

    const fs::path build (argv[2]), bin = fs::path (argv[4]) / "bin";
    std::error_code error;
    fs::create_directories (bin, error);

    for (auto* program : { "quillmoor-installer.exe", "quillmoor-catalogue-check.exe" })
    {
        fs::copy_file (build / program, bin / program, fs::copy_options::overwrite_existing, error);

        if (error)
        {
            std::fprintf (stderr, "install-stand-in: %s: %s\n", program, error.message().c_str());
            return 1;
        }

        std::printf ("-- Installing: %s\n", (bin / program).string().c_str());
    }

    return 0;
}
