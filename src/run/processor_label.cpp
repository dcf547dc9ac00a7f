/*
 * Joins "80" to a processor code's digits, whose leading blanks must go first or they would split
 * the label.
 */
#include "run/processor_label.hpp"

namespace cpushow {

Text processor_label(ProcessorCode code) {
    return concatenate("80", strip_leading_blanks(integer_to_text(code)));
}

}  // namespace cpushow
