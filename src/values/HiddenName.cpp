/*
 * Makes hidden names by editing the text kept from the previous call, and reads their numbers
 * back.
 */
#include "values/HiddenName.h"

#include "text/Text.h"

#include <charconv>

namespace velmora {

std::string_view HiddenNameWriter::nameWithCarry(std::uint64_t n) {
    if (number_ != 0 && n == number_ + 1) {
        std::size_t i = length_;
        // From 1299 to 1300 the two nines become zeros and the 2 counts up to 3. From 99 to 100
        // the loop runs down to the prefix instead.
        while (i > kPrefix && text_[i - 1] == '9') {
            text_[--i] = '0';
        }
        if (i > kPrefix) {
            ++text_[i - 1];
        } else {
            // Every digit was a nine: one digit more.
            text_[kPrefix] = '1';
            text_[length_++] = '0';
        }
    } else {
        // A first call or a jump writes the digits afresh behind the prefix.
        const auto written = std::to_chars(text_.data() + kPrefix, text_.data() + text_.size(), n);
        length_ = static_cast<std::size_t>(written.ptr - text_.data());
    }
    number_ = n;
    return {text_.data(), length_};
}

std::uint64_t hiddenNumberOf(const char* text) {
    constexpr std::uint64_t kLargest = 9999999999999999999u;
    return numberAfterPrefix(text, "__H", kLargest).value_or(0);
}

} // namespace velmora
