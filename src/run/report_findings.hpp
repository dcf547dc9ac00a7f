#pragma once

#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/registers.hpp"
#include "console/text.hpp"
#include "cpu/processor_port.hpp"

namespace cpushow {

// The captions of the report screen's two boxes.
inline constexpr std::string_view processor_caption = "CPU";
inline constexpr std::string_view version_caption = "DOS Version";

// What the report screen finds, as it writes it: the processor's label
// ("801586") and the system's version ("6.18").
struct ReportFindings {
    Text processor;
    Text version;
    bool operator==(const ReportFindings&) const = default;
};

// The processor's label, from the probe.
Text find_processor_label(ProcessorPort& processor);
// The system's version as the report writes it, asked of the console's host
// through the version service, using `registers`.
Text find_version_text(Console& console, RegisterBlock& registers);

// The two findings without a show, in the report screen's order: the version service is answered
// with `version`, and nothing is drawn or waited for.
ReportFindings find_report_without_show(ProcessorPort& processor, OsVersion version);

// Each finding after its caption, a line each: "CPU: 801586\nDOS Version: 6.18\n".
std::string report_lines(const ReportFindings& findings);

}  // namespace cpushow
