#pragma once

// Name generators for parameterised suites, so that every test name reads as words and is the
// same on every build (gtest's default appends the case's index, CTest's its printed bytes).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

namespace vx03test
{
/** For cases that carry their own `name`. */
struct NameOfCase
{
    template <typename Case>
    std::string operator() (const ::testing::TestParamInfo<Case>& info) const { return info.param.name; }
};

/** "at44100Hz"; a fractional rate keeps one decimal ("at44100point5Hz"). */
inline std::string rateName (double hz)
{
    const auto tenths = (long long) std::llround (hz * 10.0);
    return "at" + std::to_string (tenths / 10) + (tenths % 10 != 0 ? "point" + std::to_string (tenths % 10) : "") + "Hz";
}

/** A text spelt for a test name: letters and digits kept, everything else spelt out or
    turned into an underscore ("-12.5 dB" gives "minus12point5_dB"). */
inline std::string identifierFrom (const std::string& text)
{
    const std::pair<char, const char*> spelt[] = {
        { '-', "minus" }, { '+', "plus" }, { '.', "point" }, { ':', "colon" }, { ',', "comma" }, { '%', "percent" } };

    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        {
            out += c;
            continue;
        }
        if (text.compare (i, 3, "\xe2\x88\x92") == 0)   // U+2212
        {
            out += "typographicMinus";
            i += 2;
            continue;
        }
        const char* word = nullptr;
        for (const auto& [mark, name] : spelt)
            if (c == mark)
                word = name;
        if (word != nullptr)
            out += word;
        else if (! out.empty() && out.back() != '_')
            out += '_';
    }
    while (! out.empty() && out.back() == '_')
        out.pop_back();
    return out.empty() ? "empty" : out;
}
} // namespace vx03test
