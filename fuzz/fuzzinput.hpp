#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace fuzz {

// A fuzzer's input read from the front, field by field, so that a seed
// file is written as its fields in order. Integers are little-endian; a
// field that runs past the end reads the bytes that are there and zeros
// for the rest.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <typename T>
    T take()
    {
        static_assert(std::is_integral_v<T>);
        std::make_unsigned_t<T> value = 0;
        for (std::size_t i = 0; i < sizeof(T) && pos_ < size_; ++i, ++pos_)
            value = static_cast<std::make_unsigned_t<T>>(value | static_cast<std::make_unsigned_t<T>>(data_[pos_])
                                                                     << (8 * i));
        return static_cast<T>(value);
    }

    // An int in [low, high], from the next two bytes.
    int between(int low, int high)
    {
        const unsigned span = static_cast<unsigned>(high - low) + 1;
        return low + static_cast<int>(take<std::uint16_t>() % span);
    }

    bool empty() const { return pos_ >= size_; }
    std::size_t left() const { return size_ - pos_; }
    const std::uint8_t* rest() const { return data_ + pos_; }
    void skip(std::size_t count) { pos_ += count < left() ? count : left(); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A broken promise of the code under test: said, then abort(), which the
// fuzzer reports as a crash with the input that caused it. Independent of
// NDEBUG, which the optimised fuzz build sets.
#define FUZZ_CHECK(condition, ...)                                            \
    do {                                                                      \
        if (!(condition)) {                                                   \
            std::fprintf(stderr, "%s:%d: check failed: %s: ", __FILE__,       \
                         __LINE__, #condition);                               \
            std::fprintf(stderr, __VA_ARGS__);                                \
            std::fputc('\n', stderr);                                         \
            std::abort();                                                     \
        }                                                                     \
    } while (0)

} // namespace fuzz
