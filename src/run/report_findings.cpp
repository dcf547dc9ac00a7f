/*
 * Turns the processor probe and the DOS version query into text, for the report screen and for
 * plain printed lines. Without a show, the version query runs on a temporary console over a stub
 * host that hands back a given version, so both routes share the same two find functions and
 * format alike.
 */
#include "run/report_findings.hpp"

#include <stdexcept>

#include "console/services.hpp"
#include "cpu/processor_probe.hpp"
#include "run/processor_label.hpp"

namespace cpushow {

namespace {

// A host with no screen and no keyboard, whose system has the given version.
class VersionOnlyHost final : public Host {
public:
    explicit VersionOnlyHost(OsVersion version) : version_(version) {}

    void present(const TextScreen& /*screen*/) override {}
    std::optional<KeyPress> take_key() override { return std::nullopt; }
    std::uint32_t clock_ticks() override { return 0; }
    void wait(WaitFor /*reason*/) override {
        // Nothing could end a wait here, as take_key has no key to give and the clock stays at 0,
        // so a wait fails loudly instead of hanging.
        throw std::logic_error("the report without a show waits for nothing");
    }
    void ring_bell() override {}
    OsVersion os_version() override { return version_; }

private:
    OsVersion version_;
};

}  // namespace

Text find_processor_label(ProcessorPort& processor) {
    return processor_label(probe_processor(processor));
}

Text find_version_text(Console& console, RegisterBlock& registers) {
    return strip_leading_blanks(single_to_text(query_dos_version(console, registers)));
}

ReportFindings find_report_without_show(ProcessorPort& processor, OsVersion version) {
    // The host is declared before the console built on it, so it is destroyed after it.
    VersionOnlyHost host(version);
    Console console(host);
    RegisterBlock registers;
    ReportFindings findings;
    findings.processor = find_processor_label(processor);
    findings.version = find_version_text(console, registers);
    return findings;
}

std::string report_lines(const ReportFindings& findings) {
    std::string lines;
    lines.append(processor_caption).append(": ").append(findings.processor).append("\n");
    lines.append(version_caption).append(": ").append(findings.version).append("\n");
    return lines;
}

}  // namespace cpushow
