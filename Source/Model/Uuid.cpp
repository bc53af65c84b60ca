#include "Model/Uuid.h"

#include <array>
#include <mutex>
#include <random>

namespace uuid
{
namespace
{
    struct Generator
    {
        Generator()
        {
            // Seed the engine's whole state, not one 32-bit word: two processes
            // started together must not share a sequence.
            std::random_device device;
            std::array<std::uint32_t, std::mt19937_64::state_size * 2> words {};
            for (auto& w : words)
                w = device();
            std::seed_seq seeds (words.begin(), words.end());
            engine.seed (seeds);
        }

        std::mutex mutex;
        std::mt19937_64 engine;
        std::uniform_int_distribution<int> hexDigit {0, 15};
        std::uniform_int_distribution<int> variantDigit {8, 11};
    };

    Generator& generator()
    {
        static Generator instance;
        return instance;
    }
} // namespace

juce::String generate_uuid_v4()
{
    static constexpr char digits[] = "0123456789abcdef";
    char text[36];
    int pos = 0;

    auto& g = generator();
    {
        const std::lock_guard<std::mutex> lock (g.mutex);
        const auto hex = [&] (int count)
        {
            for (int i = 0; i < count; ++i)
                text[pos++] = digits[g.hexDigit (g.engine)];
        };

        hex (8);
        text[pos++] = '-';
        hex (4);
        text[pos++] = '-';
        text[pos++] = '4';
        hex (3);
        text[pos++] = '-';
        text[pos++] = digits[g.variantDigit (g.engine)];
        hex (3);
        text[pos++] = '-';
        hex (12);
    }

    return juce::String (text, 36);
}
} // namespace uuid
