// The terminal key decoder over random byte streams, with pauses (flush)
// at random places, as the terminal key source drives it. Checked:
//   - every key is one code 0-255 (never 127, which is Backspace's 8), or
//     0 and one of the scan codes of the keys that give two;
//   - a key comes out for every byte of a stream without Escape, the byte
//     itself, and no bytes are held;
//   - no key is made from nothing: codes out never outnumber bytes in;
//   - after a pause nothing is held and every byte has become a key.
//
// Input: the bytes fed one by one. A byte 0xFF followed by 0xFE is a pause
// instead (so 0xFF itself still reaches the decoder alone or doubled).

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzzinput.hpp"
#include "platform/keyboard/keydecoder.hpp"

namespace {

bool is_scan(int code)
{
    return (code >= 59 && code <= 68) || code == 71 || code == 72 || code == 73 || code == 75 || code == 77 ||
           code == 79 || code == 80 || code == 81 || code == 82 || code == 83 || code == 133 || code == 134;
}

struct Tally {
    std::size_t bytes_in = 0;
    std::size_t codes_out = 0;
    bool escape_seen = false;
};

void drain(platform::KeyDecoder& decoder, Tally& tally, const std::uint8_t* fed, std::size_t fed_count)
{
    platform::DosKey key;
    while (decoder.take(key)) {
        FUZZ_CHECK(key.count == 1 || key.count == 2, "a key of %d codes", key.count);
        if (key.count == 1) {
            FUZZ_CHECK(key.codes[0] >= 0 && key.codes[0] <= 255 && key.codes[0] != 127, "single code %d",
                       key.codes[0]);
        } else {
            FUZZ_CHECK(key.codes[0] == 0 && is_scan(key.codes[1]), "two codes %d %d", key.codes[0], key.codes[1]);
        }
        if (!tally.escape_seen) {
            // Without Escape every byte is its own key, in order.
            const std::size_t i = tally.codes_out;
            FUZZ_CHECK(key.count == 1 && i < fed_count, "key %zu with no byte for it", i);
            const int want = fed[i] == 127 ? 8 : fed[i];
            FUZZ_CHECK(key.codes[0] == want, "byte %zu (%d) gave %d", i, fed[i], key.codes[0]);
        }
        tally.codes_out += static_cast<std::size_t>(key.count);
    }
    FUZZ_CHECK(tally.codes_out <= tally.bytes_in, "%zu codes out of %zu bytes", tally.codes_out, tally.bytes_in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::KeyDecoder decoder;
    Tally tally;
    // The bytes really fed, for the check of streams without Escape.
    static std::uint8_t fed[1 << 16];
    std::size_t fed_count = 0;

    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0xFE) {
            ++i;
            decoder.flush();
            FUZZ_CHECK(!decoder.holding(), "bytes held after a pause");
            drain(decoder, tally, fed, fed_count);
            continue;
        }
        if (fed_count == sizeof fed)
            break;
        fed[fed_count++] = data[i];
        tally.escape_seen = tally.escape_seen || data[i] == 27;
        ++tally.bytes_in;
        decoder.feed(data[i]);
        if (!tally.escape_seen)
            FUZZ_CHECK(!decoder.holding(), "bytes held without an Escape");
        drain(decoder, tally, fed, fed_count);
    }
    decoder.flush();
    FUZZ_CHECK(!decoder.holding(), "bytes held at the end");
    drain(decoder, tally, fed, fed_count);
    if (!tally.escape_seen)
        FUZZ_CHECK(tally.codes_out == tally.bytes_in, "%zu keys for %zu bytes", tally.codes_out, tally.bytes_in);
    return 0;
}
