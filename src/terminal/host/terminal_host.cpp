#include "terminal/host/terminal_host.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <type_traits>

#include "system/fd_io.hpp"
#include "system/local_clock.hpp"
#include "system/os_version.hpp"
#include "system/wait_deadline.hpp"
#include "terminal/common/terminal_modes.hpp"
#include "terminal/host/picture_drawing.hpp"
#include "terminal/host/text_drawing.hpp"
#include "terminal/input/colour_query.hpp"
#include "terminal/input/encoding_probe.hpp"
#include "terminal/input/picture_query.hpp"
#include "terminal/input/repeat_probe.hpp"

namespace cpushow {

namespace {

constexpr int exit_code_for_lost_terminal = 1;
// How long after the start-up questions an ending waits for their answers.
constexpr std::chrono::milliseconds fence_wait{500};

// CSI ? flags u: the terminal speaks the keyboard protocol.
bool is_key_flags_answer(std::string_view answer) {
    constexpr std::string_view start = "\x1b[?";
    if (!answer.starts_with(start) || !answer.ends_with('u')) {
        return false;
    }
    const std::string_view flags = answer.substr(start.size(), answer.size() - start.size() - 1);
    return std::all_of(flags.begin(), flags.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the terminal may prove more colours than it is said to have: not
// where 24 bits are said already, nor where it has none (a description
// without colours, NO_COLOR), nor on the Linux console, which has no DCS and
// would print the questions.
bool asks_colours(const TerminalOptions& options) {
    const bool some = options.depth == ColourDepth::Colours256 ||
                      options.depth == ColourDepth::Colours16 ||
                      options.depth == ColourDepth::Colours8;
    return some && !options.linux_console;
}

std::vector<std::string> startup_questions(const TerminalOptions& options, bool pixels) {
    std::vector<std::string> questions{std::string(terminal_modes::key_flags_query)};
    if (pixels) {
        const std::vector<std::string> pictures = picture_questions();
        questions.insert(questions.end(), pictures.begin(), pictures.end());
    }
    if (options.capabilities.repeat) {
        questions.push_back(repeat_probe(options.glyphs));
    }
    // Where UTF-8 is to be drawn: does the terminal decode it? The console
    // is asked whatever the locale, to learn the mode to put back.
    if (options.glyphs == GlyphSet::Utf8 || options.linux_console) {
        questions.push_back(encoding_probe());
    }
    if (asks_colours(options)) {
        const std::vector<std::string> colours = colour_questions();
        questions.insert(questions.end(), colours.begin(), colours.end());
    }
    return questions;
}

timespec timespec_of(std::chrono::nanoseconds duration) {
    const auto ns = std::max<std::int64_t>(duration.count(), 0);
    return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

TerminalHost::TerminalHost(const TerminalOptions& options, const Font8x16* pixels_font,
                           std::unique_ptr<ConsoleLook> look)
    : options_(options),
      look_(std::move(look)),
      guard_(options.in_fd, options.out_fd),
      parser_(options.glyphs == GlyphSet::Utf8 ? KeyParser::Encoding::Utf8
                                               : KeyParser::Encoding::SingleByte),
      query_(startup_questions(options, pixels_font != nullptr)) {
    if (pixels_font != nullptr) {
        pixels_font_ = *pixels_font;  // the drawing is picked once the terminal has answered
    } else {
        drawing_ = std::make_unique<TextDrawing>();
    }
    profile_ = {query_size(), options.depth, options.glyphs, options.capabilities,
                options.linux_console};
    // Repeats wait for the terminal to show that it makes them.
    profile_.capabilities.repeat = false;
    if (look_) {
        guard_.take_with_modes(*look_);
    }
    // The console is switched to UTF-8 below, whose glyphs it draws through
    // its font's Unicode map whatever the locale.
    if (options.linux_console) {
        profile_.glyphs = GlyphSet::Utf8;
    }
    take_in_foreground();
    profile_.size = query_size();  // the console's font may have changed it
    const termios& found = guard_.saved();
    if ((found.c_lflag & ISIG) != 0) {
        parser_.set_signal_keys({found.c_cc[VINTR], found.c_cc[VQUIT], found.c_cc[VSUSP]});
    }
    read_typed_ahead();
    // Asked once; the answers come with the input, whenever they come.
    asked_at_ = KeyParser::Clock::now();
    write_out(query_.request());
    // After the encoding probe, which tests the mode the console was in, and
    // before the first frame, which must not wait for its answer. Until it
    // comes, the console is taken to have been in the locale's encoding.
    if (options.linux_console) {
        keep_console_encoding(options.glyphs == GlyphSet::Utf8 ? DecodedEncoding::Utf8
                                                               : DecodedEncoding::SingleBytes);
    }
    pixels_deadline_ = KeyParser::Clock::now() + pixels_proof_timeout;
}

TerminalHost::~TerminalHost() { finish_input(); }

void TerminalHost::present(const TextScreen& screen) {
    // A stop and continue since the last wait is answered first, so that a
    // program continued in the background stops again rather than draw.
    handle_pending_signals();
    drawn_ = true;
    if (!drawing_) {
        held_ = screen;  // drawn when the terminal has said what it can
        return;
    }
    write_out(drawing_->frame(screen, profile_));
}

std::optional<KeyPress> TerminalHost::take_key() {
    drop_keys_while_hidden();
    return parser_.take();
}

bool TerminalHost::key_under_way() {
    return parser_.key_under_way() || query_.deadline().has_value();
}

std::uint32_t TerminalHost::clock_ticks() { return local_tick_time().ticks; }

void TerminalHost::wait(WaitFor reason) {
    handle_pending_signals();
    using Clock = KeyParser::Clock;
    static_assert(std::is_same_v<Clock, WaitClock>);
    const std::optional<Clock::time_point> end = wait_deadline(reason);
    // Sleeps until the wait's end, the input or a signal, and goes back to
    // sleep after what did not end the wait: a signal dealt with here, bytes
    // that completed no key (half a sequence, a report), keys while only the
    // clock can end it. A half-read sequence adds its own deadline.
    for (;;) {
        if (reason.key() && parser_.queued() > 0) {
            return;
        }
        const Clock::time_point now = Clock::now();
        if (end && now >= *end) {
            return;
        }
        const std::optional<Clock::time_point> drawing_change =
            drawing_ ? drawing_->next_change(now) : pixels_deadline_;
        const auto wake =
            earlier(earlier(end, drawing_change), earlier(parser_.deadline(), query_.deadline()));
        const timespec timeout = timespec_of(wake ? *wake - now : std::chrono::nanoseconds{});
        pollfd watched[2] = {{options_.in_fd, POLLIN, 0}, {signals_.fd(), POLLIN, 0}};
        const int ready = ::ppoll(watched, 2, wake ? &timeout : nullptr, nullptr);
        if (ready < 0 && errno != EINTR) {
            terminal_gone();
        }
        if (ready > 0 && watched[1].revents != 0) {
            handle_signals();
        }
        if (ready > 0 && watched[0].revents != 0) {
            read_input();
            // A hung-up terminal is readable for ever; what it held has been read.
            if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                terminal_gone();
            }
        }
        const Clock::time_point after = Clock::now();
        keep_drawing_up(after);
        parser_.feed(query_.expire(after), query_.last_byte());
        parser_.expire(after);
        drop_keys_while_hidden();
        raise_signal_keys();
    }
}

void TerminalHost::ring_bell() { write_out(terminal_modes::bell); }

OsVersion TerminalHost::os_version() { return kernel_version(); }

void TerminalHost::handle_pending_signals() {
    // Without a signal recorded, the pipe is left unread (a read would only
    // fail); a byte that lands in it after this look wakes the next poll.
    if (SignalPipe::pending() || SignalPipe::ending_signal() != 0) {
        handle_signals();
    }
}

void TerminalHost::handle_signals() {
    const std::uint32_t arrived = signals_.take();
    end_if_asked();
    if (const int stop = SignalPipe::stop_among(arrived); stop != 0) {
        suspend(stop);
        return;
    }
    if ((arrived & SignalPipe::bit(SIGCONT)) != 0) {
        // Stopped by someone else (SIGSTOP) and continued: the shell may
        // have changed the terminal meanwhile, and a job continued in the
        // background must leave it alone until it is in the foreground.
        wait_for_foreground();
        guard_.reassert();
        redraw();
        return;
    }
    if ((arrived & SignalPipe::bit(SIGWINCH)) != 0) {
        redraw();
    }
}

void TerminalHost::suspend(int signo) {
    finish_input();
    guard_.release();
    signals_.stop_process(signo);
    // Ended while stopped (a shell continues a job it ends, so that it can
    // act on the signal): leave the terminal as it is, given back.
    end_if_asked();
    // Running again: the size may have changed while we were stopped.
    take_in_foreground();
    redraw();
}

bool TerminalHost::in_foreground() const {
    const pid_t foreground = ::tcgetpgrp(options_.in_fd);
    // Not our controlling terminal: there is no job control to honour.
    return foreground < 0 || foreground == ::getpgrp();
}

void TerminalHost::wait_for_foreground() {
    while (!in_foreground()) {
        signals_.take();
        signals_.stop_process(SIGTTOU);
        end_if_asked();
        if ((signals_.take() & SignalPipe::bit(SIGCONT)) == 0) {
            // Not stopped after all: an orphaned job, which no shell can
            // bring to the foreground.
            throw std::runtime_error("the terminal belongs to another job");
        }
    }
}

void TerminalHost::take_in_foreground() {
    wait_for_foreground();
    guard_.take();
    signals_.take();  // the continue that brought us here is dealt with
}

void TerminalHost::redraw() {
    profile_.size = query_size();
    if (drawing_) {
        write_out(drawing_->redraw(profile_));
    }
}

void TerminalHost::decide_pixels(bool answered) {
    const PictureAnswers found =
        answered ? picture_answers_from(query_.answers()) : PictureAnswers{};
    answered_cell_ = found.cell;
    if ((found.kitty || found.sixel) && query_cell_pixels().known()) {
        // Kitty's pixels are RGB, exact; sixel's colours are whole percentages.
        const PictureProtocol protocol =
            found.kitty ? PictureProtocol::Kitty : PictureProtocol::Sixel;
        // A VT340 has 16 registers; a terminal with more says so.
        constexpr int vt340_registers = 16;
        drawing_ = std::make_unique<PictureDrawing>(
            protocol, std::move(*pixels_font_), found.colour_registers.value_or(vt340_registers),
            [this] { return query_cell_pixels(); });
        if (protocol == PictureProtocol::Kitty) {
            guard_.undo_on_leave(kitty_delete_pictures);
        }
    } else {
        drawing_ = std::make_unique<TextDrawing>();
        pixels_note_ = !answered ? "the terminal did not answer in time, so the show ran as text"
                       : !(found.kitty || found.sixel)
                           ? "the terminal draws no pictures (neither sixel nor the kitty graphics "
                             "protocol), so the show ran as text"
                           : "the terminal did not say its size in pixels, so the show ran as text";
    }
    pixels_font_.reset();
    if (drawn_) {
        write_out(drawing_->frame(held_, profile_));  // the first frame: whole
    }
}

void TerminalHost::keep_drawing_up(KeyParser::Clock::time_point now) {
    if (!drawing_) {
        if (now >= pixels_deadline_) {
            decide_pixels(false);
        }
        return;
    }
    if (const std::string changes = drawing_->changes(profile_); !changes.empty()) {
        write_out(changes);
    }
}

CellPixels TerminalHost::query_cell_pixels() const {
    winsize size{};
    if (::ioctl(options_.out_fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
        return answered_cell_;
    }
    // The pixel size may count an inner border beside the cells (xterm's two
    // pixels a side): what is left over after whole cells is not theirs.
    const CellPixels measured{size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row};
    // A size without pixels: what the terminal answered to CSI 16 t, if anything.
    return measured.known() ? measured : answered_cell_;
}

void TerminalHost::read_input() {
    char bytes[4096];
    const ssize_t count = ::read(options_.in_fd, bytes, sizeof bytes);
    if (count > 0) {
        const auto now = KeyParser::Clock::now();
        parser_.feed(query_.feed(std::string_view(bytes, static_cast<std::size_t>(count)), now),
                     now);
        take_answers();
        drop_keys_while_hidden();
        return;
    }
    // Nothing after all (a Ctrl-C emptied the input since the poll), or cut
    // short by a signal: the wait comes round again.
    if (count == 0 || errno == EINTR || errno == EAGAIN) {
        return;
    }
    terminal_gone();  // EIO: the terminal hung up
}

void TerminalHost::read_typed_ahead() {
    // Keys typed before the start wait in the keyboard buffer: what the
    // terminal holds already is read now, so that it is there before the
    // show first looks (a pause it must not end, a prompt it answers).
    constexpr int most_reads = 16;
    for (int reads = 0; reads < most_reads; ++reads) {
        pollfd input{options_.in_fd, POLLIN, 0};
        if (::poll(&input, 1, 0) != 1) {
            break;
        }
        read_input();
        if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            terminal_gone();
        }
    }
    // All of it was typed before the start, a lone Esc too: it is complete
    // now, rather than once its wait is over, when it would be a key
    // pressed during the first pause and end it.
    const auto later = KeyParser::Clock::now() + StartupQuery::hold_timeout;
    parser_.feed(query_.expire(later), query_.last_byte());
    parser_.expire(later + KeyParser::escape_timeout);
}

void TerminalHost::finish_input() noexcept {
    // The rest of a paste the terminal is still sending would reach whoever
    // reads the terminal next, the shell: it is read and dropped up to its
    // end marker. Bounded: for a second at most, and until the input has
    // been quiet for a while (a Ctrl-C empties the input, the marker too).
    using Clock = KeyParser::Clock;
    constexpr std::chrono::milliseconds quiet{250};
    drop_input_while([this] { return parser_.in_paste(); },
                     Clock::now() + std::chrono::milliseconds(1000), quiet);
    // Ended within the start-up fence: the terminal's answers are on their
    // way, and the shell would print them. They are waited for, as long as a
    // terminal takes to answer at most, and dropped.
    drop_input_while([this] { return !query_.answered(); }, asked_at_ + fence_wait, fence_wait);
    // What the console's mode was, if that answer came only now.
    const std::vector<std::string>& answers = query_.answers();
    for (std::size_t i = answers_taken_; i < answers.size() && options_.linux_console; ++i) {
        if (const auto decoded = decoded_encoding(answers[i])) {
            keep_console_encoding(*decoded);
        }
    }
    drain_answers();
}

void TerminalHost::drain_answers() noexcept {
    // What the terminal still sends in answer to the show (a key report
    // under way when the keys went back to plain, anything else it owes)
    // would reach the shell: with the key reports popped, one more device
    // attributes request, which it answers after all of that, and all up to
    // its answer read and dropped. Only where the start-up fence showed that
    // the terminal answers it; bounded as that wait is.
    if (!query_.answered()) {
        return;
    }
    StartupQuery last({});
    if (!guard_.stop_key_reports_and_ask(last.request())) {
        return;
    }
    using Clock = KeyParser::Clock;
    const Clock::time_point give_up = Clock::now() + fence_wait;
    while (!last.answered()) {
        const Clock::time_point now = Clock::now();
        if (now >= give_up) {
            return;
        }
        const timespec timeout = timespec_of(give_up - now);
        pollfd input{options_.in_fd, POLLIN, 0};
        const int ready = ::ppoll(&input, 1, &timeout, nullptr);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready != 1 || (input.revents & POLLIN) == 0) {
            return;
        }
        char bytes[4096];
        const ssize_t count = ::read(options_.in_fd, bytes, sizeof bytes);
        if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
            return;
        }
        if (count > 0) {
            static_cast<void>(
                last.feed(std::string_view(bytes, static_cast<std::size_t>(count)), Clock::now()));
        }
    }
}

void TerminalHost::keep_console_encoding(DecodedEncoding found) noexcept {
    guard_.keep_setting(terminal_modes::console_utf8_on, found == DecodedEncoding::Utf8
                                                             ? std::string_view{}
                                                             : terminal_modes::console_utf8_off);
}

void TerminalHost::take_encoding(DecodedEncoding decoded) {
    if (options_.linux_console) {
        keep_console_encoding(decoded);
        return;
    }
    // The locale said UTF-8, the terminal shows each byte: single bytes from
    // now on, the whole screen again.
    if (decoded == DecodedEncoding::SingleBytes && profile_.glyphs == GlyphSet::Utf8) {
        profile_.glyphs = GlyphSet::Ascii;
        if (drawing_) {
            write_out(drawing_->redraw(profile_));
        }
    }
}

template <typename Condition>
void TerminalHost::drop_input_while(const Condition& more, KeyParser::Clock::time_point give_up,
                                    std::chrono::milliseconds quiet) noexcept {
    using Clock = KeyParser::Clock;
    while (more()) {
        const Clock::time_point now = Clock::now();
        if (now >= give_up) {
            return;
        }
        const timespec timeout = timespec_of(std::min<Clock::duration>(give_up - now, quiet));
        pollfd input{options_.in_fd, POLLIN, 0};
        const int ready = ::ppoll(&input, 1, &timeout, nullptr);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready != 1 || (input.revents & POLLIN) == 0) {
            return;  // quiet, or the terminal has gone
        }
        char bytes[4096];
        const ssize_t count = ::read(options_.in_fd, bytes, sizeof bytes);
        // Gone (the end of a hung-up terminal's input reads as nothing) or failing.
        if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN) ||
            (input.revents & (POLLHUP | POLLERR)) != 0) {
            return;
        }
        if (count > 0) {
            const auto at = Clock::now();
            parser_.feed(query_.feed(std::string_view(bytes, static_cast<std::size_t>(count)), at),
                         at);
        }
    }
}

// While the too-small notice hides the screen, a key is meant for the notice
// (to make it go away), not for a prompt the user cannot see: answering one
// would let a scene pass unseen.
void TerminalHost::drop_keys_while_hidden() {
    // While the drawing is awaited, nothing is hidden yet.
    if (drawing_ && !drawing_->shows_at(profile_.size)) {
        while (parser_.take()) {
        }
    }
}

void TerminalHost::take_answers() {
    const std::vector<std::string>& answers = query_.answers();
    for (; answers_taken_ < answers.size(); ++answers_taken_) {
        const std::string& answer = answers[answers_taken_];
        if (is_key_flags_answer(answer)) {
            guard_.report_all_keys();
        }
        // The frames from now on may repeat; what is shown stays as it is.
        if (options_.capabilities.repeat && proves_repeat(answer)) {
            profile_.capabilities.repeat = true;
        }
        if (const auto decoded = decoded_encoding(answer)) {
            take_encoding(*decoded);
        }
        if (const std::optional<ColourDepth> proved = proved_colours(answer)) {
            prove_colours(*proved);
        }
    }
    if (!drawing_ && query_.answered()) {
        decide_pixels(true);
    }
}

void TerminalHost::prove_colours(ColourDepth proved) {
    const ColourDepth richer = richer_colours(profile_.depth, proved);
    if (richer == profile_.depth) {
        return;
    }
    profile_.depth = richer;
    // What is shown was drawn in fewer colours: drawn again, whole, in
    // these. A screen held for the pictures' proof is drawn once that is in
    // (after these answers: the fence's comes last).
    if (drawing_ && drawn_) {
        write_out(drawing_->redraw(profile_));
    }
}

void TerminalHost::raise_signal_keys() {
    // To the process group, as the terminal sends its signals.
    while (const int signo = parser_.take_signal()) {
        ::kill(0, signo);
    }
}

void TerminalHost::write_out(std::string_view bytes) {
    // A frame cut short (an ending signal came while its write waited)
    // leaves the terminal holding back what it shows: the give-back ends it.
    // Only once a byte of it is out: a write interrupted before its first
    // byte began nothing, and an end of an update never begun is a fault.
    // A write that fails for good after some bytes was cut short first, so
    // the mark is set by then.
    const bool frame = bytes.starts_with(terminal_modes::synchronised_begin);
    const bool written = write_all(options_.out_fd, bytes, [this, frame](std::size_t so_far) {
        if (frame && so_far > 0) {
            guard_.frame_under_way(true);
        }
        end_if_asked();
    });
    if (!written) {
        terminal_gone();
    }
    guard_.frame_under_way(false);
}

TerminalSize TerminalHost::query_size() const {
    winsize size{};
    if (::ioctl(options_.out_fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
        return {};  // unknown: assume the PC's own 80x25
    }
    // Every margin cell is written on a full redraw, so an absurd reported
    // size (up to 65535 square) must not turn into gigabytes of blanks.
    constexpr int largest_rows = 500;
    constexpr int largest_columns = 2000;
    return {std::min<int>(size.ws_row, largest_rows), std::min<int>(size.ws_col, largest_columns)};
}

void TerminalHost::end_if_asked() { stop_if_ending_signal(); }

void TerminalHost::terminal_gone() {
    end_if_asked();  // the hang-up's SIGHUP came first, or a SIGPIPE
    throw ShowStopped{exit_code_for_lost_terminal};
}

}  // namespace cpushow
