#pragma once

// The framing of a saved state, in plain C++ so that the VST3 host check, which cannot link the
// plug-in, crafts blobs the same way as the processor's tests.

#include <cstdint>
#include <string>
#include <vector>

namespace QV::statetest
{

/** XML text framed as the framework frames a state: magic, length, text, a zero byte. */
inline std::vector<std::uint8_t> frameXml (const std::string& xml)
{
    std::vector<std::uint8_t> blob;
    const auto put32 = [&blob] (std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            blob.push_back ((std::uint8_t) (v >> (8 * i)));
    };

    put32 (0x21324356);
    put32 ((std::uint32_t) xml.size());
    blob.insert (blob.end(), xml.begin(), xml.end());
    blob.push_back (0);
    return blob;
}

} // namespace QV::statetest
