#include "Model/Uuid.h"

#include <array>
#include <cstdint>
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

    // Two draws give the 122 random bits, four to a digit: a graph rebuild makes hundreds
    // of ids, and a draw per digit was most of their cost.
    std::uint64_t words[2];
    auto& g = generator();
    {
        const std::lock_guard<std::mutex> lock (g.mutex);
        words[0] = g.engine();
        words[1] = g.engine();
    }

    char text[36];
    int pos = 0;
    int word = 0, nibble = 0;
    const auto nextNibble = [&]
    {
        if (nibble == 16)
        {
            ++word;
            nibble = 0;
        }
        return (int) ((words[word] >> (4 * nibble++)) & 0xf);
    };
    const auto hex = [&] (int count)
    {
        for (int i = 0; i < count; ++i)
            text[pos++] = digits[nextNibble()];
    };

    hex (8);
    text[pos++] = '-';
    hex (4);
    text[pos++] = '-';
    text[pos++] = '4';
    hex (3);
    text[pos++] = '-';
    text[pos++] = digits[8 + (nextNibble() & 3)]; // the variant: 8, 9, a or b
    hex (3);
    text[pos++] = '-';
    hex (12);

    return juce::String (text, 36);
}
} // namespace uuid
