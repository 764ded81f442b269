// A main for the state-restore fuzz entry point without libFuzzer: every file named on the
// command line (or found in a folder named there) is fed to it as it is, then as a set of
// truncations and single-byte changes chosen by a fixed rule. A broken invariant aborts, as
// it does under libFuzzer; the exit code is 1 when a path is missing or there was nothing to run.

#include "StateFuzz.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes readFile (const std::filesystem::path& file)
{
    std::ifstream in (file, std::ios::binary);
    return Bytes (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

int feed (const Bytes& input)
{
    LLVMFuzzerTestOneInput (input.data(), input.size());
    return 1;
}

// The input, sixteen of its prefixes, and 64 copies with one byte changed, positions and
// values drawn from a fixed linear congruential sequence.
int feedWithVariants (const Bytes& input)
{
    int count = feed (input);
    for (size_t k = 1; k <= 16; ++k)
        count += feed (Bytes (input.begin(), input.begin() + (std::ptrdiff_t) (input.size() * k / 17)));

    std::uint32_t state = 12345u;
    const auto next = [&state] { state = state * 1664525u + 1013904223u; return state >> 8; };
    for (int k = 0; k < 64 && ! input.empty(); ++k)
    {
        auto changed = input;
        changed[next() % changed.size()] = (uint8_t) next();
        count += feed (changed);
    }
    return count;
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path path (argv[i]);
        if (std::filesystem::is_directory (path))
        {
            for (const auto& entry : std::filesystem::directory_iterator (path))
                if (entry.is_regular_file())
                    files.push_back (entry.path());
        }
        else if (std::filesystem::is_regular_file (path))
        {
            files.push_back (path);
        }
        else
        {
            std::fprintf (stderr, "no such file or folder: %s\n", argv[i]);
            return 1;
        }
    }
    std::sort (files.begin(), files.end());

    int inputs = 0;
    for (const auto& file : files)
        inputs += feedWithVariants (readFile (file));

    std::printf ("%d inputs from %d files, every invariant held\n", inputs, (int) files.size());
    return files.empty() ? 1 : 0;
}
