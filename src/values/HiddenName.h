#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmora {

// Writes the names "__H<n>" of hidden Vars. Hidden numbers mostly count on by one, and so does
// the name: only a carry touches more than its last digit.
class HiddenNameWriter {
public:
    // Every name lies at the start of a buffer of this many bytes, all of them readable.
    static constexpr std::size_t kBufferBytes = 23;
    // The name of the hidden Var numbered n; valid until the next call.
    std::string_view nameOf(std::uint64_t n) {
        if (number_ != 0 && n == number_ + 1 && text_[length_ - 1] != '9') {
            ++text_[length_ - 1];
            number_ = n;
            return {text_.data(), length_};
        }
        return nameWithCarry(n);
    }

private:
    // Any other number, or the next one where a carry touches more digits.
    std::string_view nameWithCarry(std::uint64_t n);

    static constexpr std::size_t kPrefix = 3;
    std::uint64_t number_ = 0;
    std::array<char, kBufferBytes> text_{'_', '_', 'H'};
    static_assert(kBufferBytes >= kPrefix + 20, "room for every 64-bit number");
    std::size_t length_ = kPrefix;
};

// The number of a hidden name "__H<n>" written without leading zeros and with at most 19
// digits, or 0.
std::uint64_t hiddenNumberOf(const char* text);

} // namespace velmora
