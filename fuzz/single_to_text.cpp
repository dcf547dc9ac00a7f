// single_to_text of any float (the input's four bytes) against a reference
// built another way: the float's exact value as a decimal integer times a
// power of ten, worked out digit by digit from its mantissa and exponent,
// rounded half-up to seven significant digits by adding half a unit of the
// seventh digit and cutting, and then written out.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/text.hpp"

namespace {

// A non-negative integer in decimal, least significant digit first.
class Decimal {
public:
    explicit Decimal(std::uint32_t value) {
        do {
            digits_.push_back(static_cast<std::uint8_t>(value % 10));
            value /= 10;
        } while (value != 0);
    }

    void multiply(unsigned factor) {
        unsigned carry = 0;
        for (auto& digit : digits_) {
            const unsigned product = digit * factor + carry;
            digit = static_cast<std::uint8_t>(product % 10);
            carry = product / 10;
        }
        for (; carry != 0; carry /= 10) {
            digits_.push_back(static_cast<std::uint8_t>(carry % 10));
        }
    }

    // Adds digit × 10^position.
    void add(unsigned digit, std::size_t position) {
        if (digits_.size() <= position) {
            digits_.resize(position + 1, 0);
        }
        unsigned carry = digit;
        for (std::size_t i = position; carry != 0; ++i) {
            if (i == digits_.size()) {
                digits_.push_back(0);
            }
            const unsigned sum = digits_[i] + carry;
            digits_[i] = static_cast<std::uint8_t>(sum % 10);
            carry = sum / 10;
        }
    }

    // Drops the lowest `count` digits (integer division by 10^count).
    void cut(std::size_t count) {
        digits_.erase(digits_.begin(), digits_.begin() + static_cast<std::ptrdiff_t>(count));
        if (digits_.empty()) {
            digits_.push_back(0);
        }
    }

    std::size_t length() const {
        std::size_t length = digits_.size();
        while (length > 1 && digits_[length - 1] == 0) {
            --length;
        }
        return length;
    }

    bool is_zero() const { return length() == 1 && digits_[0] == 0; }

    // Most significant digit first, without leading zeros.
    std::string text() const {
        std::string out;
        for (std::size_t i = length(); i > 0; --i) {
            out += static_cast<char>('0' + digits_[i - 1]);
        }
        return out;
    }

private:
    std::vector<std::uint8_t> digits_;
};

std::string reference(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const bool sign = (bits >> 31) != 0;
    const int biased = static_cast<int>((bits >> 23) & 0xFF);
    const std::uint32_t fraction = bits & 0x7FFFFF;
    if (biased == 0xFF) {
        return fraction != 0 ? " NaN" : (sign ? "-Inf" : " Inf");
    }
    // value = mantissa × 2^power exactly.
    const std::uint32_t mantissa = biased == 0 ? fraction : fraction | 0x800000;
    const int power = (biased == 0 ? 1 : biased) - 127 - 23;
    if (mantissa == 0) {
        return " 0";  // both zeros are "zero or more"
    }

    // value = number × 10^exponent exactly: 2^-n is 5^n × 10^-n.
    Decimal number(mantissa);
    int exponent = 0;
    for (int i = 0; i < power; ++i) {
        number.multiply(2);
    }
    for (int i = 0; i < -power; ++i) {
        number.multiply(5);
        --exponent;
    }

    // Half-up to seven significant digits: add half a unit of the last kept
    // digit, then cut the digits below it.
    const std::size_t length = number.length();
    if (length > 7) {
        const std::size_t dropped = length - 7;
        number.add(5, dropped - 1);
        number.cut(dropped);
        exponent += static_cast<int>(dropped);
    }
    std::string digits = number.text();
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }

    const int k = static_cast<int>(digits.size());
    const int x = exponent;
    std::string out = sign ? "-" : " ";
    if (std::abs(x) <= 7 && k + x <= 7) {
        if (x >= 0) {
            out += digits + std::string(static_cast<std::size_t>(x), '0');
        } else if (k + x > 0) {
            out += digits.substr(0, static_cast<std::size_t>(k + x)) + "." +
                   digits.substr(static_cast<std::size_t>(k + x));
        } else {
            out += "." + std::string(static_cast<std::size_t>(-(k + x)), '0') + digits;
        }
    } else {
        const int shown = x + k - 1;  // the exponent of the first digit
        out += digits.substr(0, 1);
        if (k > 1) {
            out += "." + digits.substr(1);
        }
        char exponent_text[16];
        std::snprintf(exponent_text, sizeof exponent_text, "E%c%02d", shown < 0 ? '-' : '+',
                      std::abs(shown));
        out += exponent_text;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size != sizeof(float)) {
        return -1;  // not a float: keep it out of the corpus
    }
    float value;
    std::memcpy(&value, data, sizeof value);
    const std::string expected = reference(value);
    const std::string actual = cpushow::single_to_text(value);
    if (actual != expected) {
        std::fprintf(stderr, "single_to_text(%.9g) [bits %08x] gave \"%s\", expected \"%s\"\n",
                     static_cast<double>(value), std::bit_cast<std::uint32_t>(value),
                     actual.c_str(), expected.c_str());
        std::abort();
    }
    return 0;
}
