#include "console/text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace cpushow {

namespace {

constexpr char blank = ' ';

// Counts below zero give nothing, counts above the limit are cut to it.
std::size_t clamped_count(int count) {
    return count <= 0 ? 0 : std::min(static_cast<std::size_t>(count), max_text_length);
}

bool is_code(int code) { return code >= 0 && code <= 255; }

Text cut(std::string_view text) { return Text(text.substr(0, max_text_length)); }

// The sign column of a number text: a blank for zero or more, a minus sign otherwise.
char sign_of(bool negative) { return negative ? '-' : blank; }

// A decimal number D x 10^exponent, D written as its digits without trailing zeros
// (except for zero itself, which is the single digit 0).
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
};

// |value| rounded to seven significant digits, halves away from zero. The rounding
// looks at the exact decimal expansion of the float, so an exact half such as
// 1234568.5 goes up to 1234569, where the usual ties-to-even would keep 1234568.
DecimalDigits seven_digits_of(float value) {
    constexpr int kept = 7;
    // Every float's exact expansion has far fewer than 160 significant digits, so the
    // scientific form at this precision is the exact value, not a rounded one. to_chars
    // never uses the locale, so the point is always '.'.
    constexpr int exact_precision = 160;
    std::array<char, exact_precision + 16> buffer{};
    const double magnitude = std::fabs(static_cast<double>(value));
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                       std::chars_format::scientific, exact_precision);
    const std::string_view scientific(buffer.data(),
                                      static_cast<std::size_t>(written.ptr - buffer.data()));

    // d.ddd...e[+-]xx
    const auto e_at = scientific.find('e');
    std::string mantissa;
    for (const char c : scientific.substr(0, e_at)) {
        if (c != '.') {
            mantissa.push_back(c);
        }
    }
    int exponent = 0;
    const auto exponent_text = scientific.substr(e_at + 1);
    const char* exponent_first = exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0);
    std::from_chars(exponent_first, exponent_text.data() + exponent_text.size(), exponent);

    // Only the first dropped digit decides a half-up rounding.
    std::string digits = mantissa.substr(0, kept);
    if (mantissa[kept] >= '5') {
        auto i = digits.size();
        while (i > 0 && digits[i - 1] == '9') {
            digits[--i] = '0';
        }
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[i - 1];
        }
    }

    const auto last = digits.find_last_not_of('0');
    if (last == std::string::npos) {
        return {"0", 0};
    }
    digits.resize(last + 1);
    // The first digit stands for 10^exponent, so D = digits stands for 10^(exponent - k + 1).
    return {digits, exponent - static_cast<int>(digits.size()) + 1};
}

// D x 10^x as plain decimals: 1200, 6.22, .05 (no zero before the point).
std::string plain_form(const DecimalDigits& number) {
    const int k = static_cast<int>(number.digits.size());
    const int x = number.exponent;
    if (x >= 0) {
        return number.digits + std::string(static_cast<std::size_t>(x), '0');
    }
    const int whole_digits = k + x;
    if (whole_digits > 0) {
        const auto split = static_cast<std::size_t>(whole_digits);
        return number.digits.substr(0, split) + '.' + number.digits.substr(split);
    }
    return '.' + std::string(static_cast<std::size_t>(-whole_digits), '0') + number.digits;
}

// The first digit, the others after a point, then E, the exponent's sign and at least
// two exponent digits: 1E+08, 1.234568E+07.
std::string exponent_form(const DecimalDigits& number) {
    const int k = static_cast<int>(number.digits.size());
    const int first_digit_exponent = number.exponent + k - 1;
    std::string result(1, number.digits.front());
    if (k > 1) {
        result += '.' + number.digits.substr(1);
    }
    result += 'E';
    result += first_digit_exponent < 0 ? '-' : '+';
    const auto exponent_digits = std::to_string(std::abs(first_digit_exponent));
    if (exponent_digits.size() < 2) {
        result += '0';
    }
    return result + exponent_digits;
}

}  // namespace

std::size_t text_length(std::string_view text) { return text.size(); }

Text first_characters(std::string_view text, int count) {
    return Text(text.substr(0, clamped_count(count)));
}

Text spaces(int count) { return Text(clamped_count(count), blank); }

Text copies_of_code(int count, int code) {
    if (!is_code(code)) {
        return {};
    }
    return Text(clamped_count(count), static_cast<char>(static_cast<unsigned char>(code)));
}

Text copies_of_first(int count, std::string_view text) {
    if (text.empty()) {
        return {};
    }
    return Text(clamped_count(count), text.front());
}

Text one_character(int code) { return copies_of_code(1, code); }

Text strip_leading_blanks(std::string_view text) {
    const auto first = text.find_first_not_of(blank);
    return first == std::string_view::npos ? Text{} : cut(text.substr(first));
}

Text integer_to_text(std::int16_t value) {
    const int wide = value;
    std::array<char, 8> digits{};
    const auto written =
        std::to_chars(digits.data(), digits.data() + digits.size(), wide < 0 ? -wide : wide);
    return sign_of(wide < 0) + Text(digits.data(), written.ptr);
}

Text single_to_text(float value) {
    if (std::isnan(value)) {
        return " NaN";
    }
    if (std::isinf(value)) {
        return sign_of(value < 0) + Text("Inf");
    }
    const auto number = seven_digits_of(value);
    const int k = static_cast<int>(number.digits.size());
    const int x = number.exponent;
    const bool plain = std::abs(x) <= 7 && k + x <= 7;
    return sign_of(value < 0) + (plain ? plain_form(number) : exponent_form(number));
}

Text concatenate(std::string_view first, std::string_view second) {
    Text result = cut(first);
    result.append(second.substr(0, max_text_length - result.size()));
    return result;
}

float nearest_single(std::int64_t numerator, std::int64_t denominator) {
    const bool negative = (numerator < 0) != (denominator < 0);
    // Unsigned magnitudes, so that the most negative 64-bit value has one too.
    const auto magnitude = [](std::int64_t v) {
        return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v)
                     : static_cast<std::uint64_t>(v);
    };
    const std::uint64_t a = magnitude(numerator);
    const std::uint64_t b = magnitude(denominator);
    if (b == 0) {
        if (a == 0) {
            return std::numeric_limits<float>::quiet_NaN();
        }
        const float infinity = std::numeric_limits<float>::infinity();
        return negative ? -infinity : infinity;
    }
    if (a == 0) {
        return 0.0f;
    }

    // Binary long division up to q with 2^24 <= q < 2^25, so that a / b = (q + f) * 2^e
    // with 0 <= f < 1: the 24 bits of the significand, one rounding bit in q, and
    // whether anything is left over (the sticky bit).
    constexpr int bits = 25;
    std::uint64_t q = a / b;
    std::uint64_t remainder = a % b;
    int exponent = 0;
    bool sticky = false;
    const int whole_width = static_cast<int>(std::bit_width(q));
    if (whole_width > bits) {
        exponent = whole_width - bits;
        sticky = (q & ((std::uint64_t{1} << exponent) - 1)) != 0 || remainder != 0;
        q >>= exponent;
    } else {
        // remainder < b <= 2^63, so doubling it cannot overflow.
        while (q < (std::uint64_t{1} << (bits - 1))) {
            remainder <<= 1;
            q <<= 1;
            if (remainder >= b) {
                remainder -= b;
                q |= 1;
            }
            --exponent;
        }
        sticky = remainder != 0;
    }

    // Round to nearest, ties to even. Quotients of 64-bit integers lie between 2^-63 and
    // 2^64, far inside the normal range of a single: no subnormal and no overflow.
    auto significand = static_cast<std::uint32_t>(q >> 1);
    const bool round_bit = (q & 1) != 0;
    if (round_bit && (sticky || (significand & 1) != 0)) {
        ++significand;
    }
    const float result = std::ldexp(static_cast<float>(significand), exponent + 1);
    return negative ? -result : result;
}

}  // namespace cpushow
